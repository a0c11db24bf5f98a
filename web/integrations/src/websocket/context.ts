// The "Websocket" package's connections: one page WebSocket per listed URL, kept in a reactive
// map in the order the URLs were listed, and the list in local storage.
import { readStoredRecord, storeSetting } from "@kestrolune/engine";
import { ReactiveMap } from "@solid-primitives/map";
import { z } from "zod";
import { connectStoredKeys } from "../shared/attemptQueue";
import { createKeyedConnections, type ConnectionState } from "../shared/connection/keyedConnections";
import { openPageSocket, type OpenSocket } from "../shared/connection/pageSocket";
import { reopenOnceAfterDrop } from "../shared/connection/retryPolicy";
import { openWebSocketAttempt } from "../shared/connection/webSocketAttempt";

export const storageKey = "wsServers";
const storedUrlsSchema = z.array(z.string());

export type WebsocketRecord = ConnectionState<WebSocket>;

export interface WebsocketContext {
  websockets: ReactiveMap<string, WebsocketRecord>;
  addWebsocket(url: string): void;
  removeWebsocket(url: string): void;
}

export type OnMessage = (url: string, data: string) => void;

export interface WebsocketOptions {
  openSocket?: OpenSocket;
  /** How long a socket may take to open. */
  attemptLimit?: number;
}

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
  // A connection that drops after being open is reopened once, and that one is not; an attempt
  // that never opened is not repeated.
  const connections = createKeyedConnections<string, WebSocket>({
    open: (url, attempt) => {
      const socket = openWebSocketAttempt(openSocket, url, attempt, { received: (data) => onMessage(url, messageText(data)) });
      socket.binaryType = "arraybuffer";
      return socket;
    },
    close: (socket) => socket.close(),
    retry: reopenOnceAfterDrop,
    limitMs: options.attemptLimit,
  });
  const websockets = connections.states;
  const save = () => storeSetting(storageKey, [...websockets.keys()]);

  /** Opens (or reopens) the URL's connection and stores the list with it. */
  const addWebsocket = (url: string) => {
    const attempt = connections.connect(url);
    save();
    return attempt;
  };

  const removeWebsocket = (url: string) => {
    connections.remove(url);
    save();
  };

  // Start-up lists every stored URL at once and connects the first ones in the background.
  connectStoredKeys(
    connections,
    readStoredRecord(storageKey, storedUrlsSchema, () => []),
  );

  return { websockets, addWebsocket: (url) => void addWebsocket(url), removeWebsocket };
}
