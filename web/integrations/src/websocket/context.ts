// The "Websocket" package's connections: one page WebSocket per listed URL, kept in a reactive
// map in the order the URLs were listed, and the list in local storage.
import { readStoredRecord, storeSetting } from "@kestrolune/engine";
import { ReactiveMap } from "@solid-primitives/map";
import { z } from "zod";
import { attemptDeadline, attemptLimitMs } from "../shared/attemptLimit";
import { connectStoredList, notStartedReason } from "../shared/attemptQueue";
import { refusedUrlText } from "../shared/refusedUrl";

export const storageKey = "wsServers";
const storedUrlsSchema = z.array(z.string());

export type WebsocketRecord =
  | { state: "connecting" }
  | { state: "connected"; socket: WebSocket }
  /** `reason`: why the URL could not be opened at all (the page's WebSocket refused it). */
  | { state: "disconnected"; reason?: string };

export interface WebsocketContext {
  websockets: ReactiveMap<string, WebsocketRecord>;
  addWebsocket(url: string): void;
  removeWebsocket(url: string): void;
}

export type OpenSocket = (url: string) => WebSocket;
export type OnMessage = (url: string, data: string) => void;

export interface WebsocketOptions {
  openSocket?: OpenSocket;
  /** How long a socket may take to open. */
  attemptLimit?: number;
}

const openPageSocket: OpenSocket = (url) => new WebSocket(url);

// Invalid bytes become replacement characters rather than failing the message.
const utf8 = new TextDecoder("utf-8");

/** A message's data as text: binary frames are UTF-8. */
export function messageText(data: unknown): string {
  if (typeof data === "string") return data;
  if (data instanceof ArrayBuffer) return utf8.decode(data);
  if (ArrayBuffer.isView(data)) return utf8.decode(data);
  return String(data);
}

export function createWebsocketContext(onMessage: OnMessage, options: WebsocketOptions = {}): WebsocketContext {
  const openSocket = options.openSocket ?? openPageSocket;
  const limitMs = options.attemptLimit ?? attemptLimitMs;
  const websockets = new ReactiveMap<string, WebsocketRecord>();
  // The socket each listed URL follows now: a handler acts only for its own socket, so the
  // late events of a replaced or removed socket change nothing.
  const current = new Map<string, WebSocket>();
  const owns = (url: string, socket: WebSocket) => current.get(url) === socket;
  const save = () => storeSetting(storageKey, [...websockets.keys()]);

  const closeCurrent = (url: string) => {
    const socket = current.get(url);
    current.delete(url);
    socket?.close();
  };

  /**
   * Opens (or reopens) the URL's connection; the promise ends with the attempt: opened, closed,
   * refused or out of time. `store` is false for start-up's attempts, whose list is already stored.
   */
  const connect = (url: string, retry: boolean, store = true): Promise<void> => {
    closeCurrent(url);
    websockets.set(url, { state: "connecting" });
    let socket: WebSocket;
    try {
      socket = openSocket(url);
    } catch (error) {
      websockets.set(url, { state: "disconnected", reason: refusedUrlText(error) });
      if (store) save();
      return Promise.resolve();
    }
    current.set(url, socket);
    socket.binaryType = "arraybuffer";
    if (store) save();

    return new Promise<void>((ended) => {
      // A peer that never completes the opening handshake fails the attempt; like any attempt
      // that never opened, it is not repeated.
      const deadline = attemptDeadline((error) => {
        ended();
        if (!owns(url, socket)) return;
        current.delete(url);
        websockets.set(url, { state: "disconnected", reason: error.message });
        socket.close();
      }, limitMs);
      socket.addEventListener("open", () => {
        deadline.clear();
        ended();
        if (owns(url, socket)) websockets.set(url, { state: "connected", socket });
      });
      socket.addEventListener("message", (event) => {
        if (owns(url, socket)) onMessage(url, messageText(event.data));
      });
      socket.addEventListener("close", () => {
        deadline.clear();
        ended();
        if (!owns(url, socket)) return;
        current.delete(url);
        const wasConnected = websockets.get(url)?.state === "connected";
        websockets.set(url, { state: "disconnected" });
        // A connection that drops after being open is reopened once, and that one is not.
        if (wasConnected && retry) void connect(url, false);
      });
    });
  };

  const removeWebsocket = (url: string) => {
    closeCurrent(url);
    websockets.delete(url);
    save();
  };

  // Start-up lists every stored URL at once and connects the first ones in the background.
  const stored = readStoredRecord(storageKey, storedUrlsSchema, () => []);
  const queued = new Map<string, WebsocketRecord>();
  for (const url of stored) {
    const record: WebsocketRecord = { state: "connecting" };
    queued.set(url, record);
    websockets.set(url, record);
  }
  connectStoredList(
    [...queued.keys()],
    // A URL removed or connected from the panel while it waited is left as it is now.
    (url) => (websockets.get(url) === queued.get(url) ? connect(url, true, false) : Promise.resolve()),
    (url) => {
      if (websockets.get(url) === queued.get(url)) websockets.set(url, { state: "disconnected", reason: notStartedReason });
    },
  );

  return { websockets, addWebsocket: (url) => void connect(url, true), removeWebsocket };
}
