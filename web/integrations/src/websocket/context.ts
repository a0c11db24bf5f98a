// The "Websocket" package's connections: one page WebSocket per listed URL, kept in a reactive
// map in the order the URLs were listed, and the list in local storage.
import { readStoredRecord, storeSetting } from "@kestrolune/engine";
import { ReactiveMap } from "@solid-primitives/map";
import { z } from "zod";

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

export function createWebsocketContext(onMessage: OnMessage, openSocket: OpenSocket = openPageSocket): WebsocketContext {
  const websockets = new ReactiveMap<string, WebsocketRecord>();
  // The socket each listed URL follows now: a handler acts only for its own socket, so the
  // late events of a replaced or removed socket change nothing.
  const current = new Map<string, WebSocket>();
  const owns = (url: string, socket: WebSocket) => current.get(url) === socket;
  const store = () => storeSetting(storageKey, [...websockets.keys()]);

  const closeCurrent = (url: string) => {
    const socket = current.get(url);
    current.delete(url);
    socket?.close();
  };

  const addWebsocket = (url: string, retry = true) => {
    closeCurrent(url);
    websockets.set(url, { state: "connecting" });
    let socket: WebSocket;
    try {
      socket = openSocket(url);
    } catch (error) {
      websockets.set(url, { state: "disconnected", reason: error instanceof Error ? error.message : String(error) });
      store();
      return;
    }
    current.set(url, socket);
    socket.binaryType = "arraybuffer";
    store();

    socket.addEventListener("open", () => {
      if (owns(url, socket)) websockets.set(url, { state: "connected", socket });
    });
    socket.addEventListener("message", (event) => {
      if (owns(url, socket)) onMessage(url, messageText(event.data));
    });
    socket.addEventListener("close", () => {
      if (!owns(url, socket)) return;
      current.delete(url);
      const wasConnected = websockets.get(url)?.state === "connected";
      websockets.set(url, { state: "disconnected" });
      // A connection that drops after being open is reopened once, and that one is not.
      if (wasConnected && retry) addWebsocket(url, false);
    });
  };

  const removeWebsocket = (url: string) => {
    closeCurrent(url);
    websockets.delete(url);
    store();
  };

  for (const url of readStoredRecord(storageKey, storedUrlsSchema, () => [])) addWebsocket(url);

  return { websockets, addWebsocket: (url) => addWebsocket(url), removeWebsocket };
}
