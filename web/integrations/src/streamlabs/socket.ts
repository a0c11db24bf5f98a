// One connection to the Streamlabs socket API (socket.io protocol v2) and how its events reach
// the connection attempt: connect → connected; a drop the library recovers from → connecting
// again; the server refusing the token (an "error" that is never retried), the server closing
// the connection, or the library giving up → ended with the reason, the socket closed.
import { io } from "../shared/connection/clientLibraries";
import type { ConnectionAttempt } from "../shared/connection/keyedConnections";
import type { ConnectionState } from "@kestrolune/ui";

export type StreamlabsSocket = SocketIOClient.Socket;

/** Where the socket stands, as the panel reads it. */
export interface SocketState {
  type: ConnectionState;
  socket?: StreamlabsSocket;
  /** Why the connection ended, for the panel. */
  reason?: string;
}

/** Makes the library's client; tests hand in one of their own. */
export type CreateStreamlabsSocket = (url: string, options: SocketIOClient.ConnectOpts) => StreamlabsSocket;

export interface SocketOptions {
  /** Attempts the library makes after a failed or dropped connection before it gives up. */
  reconnectionAttempts: number;
  /** How long an attempt may take until the server confirms the connection. */
  attemptLimit?: number;
  createSocket?: CreateStreamlabsSocket;
}

export const defaultSocketOptions: SocketOptions = { reconnectionAttempts: 10 };

export const gaveUpReason = "Streamlabs could not be reached";
export const serverClosedReason = "Streamlabs closed the connection";

/** The reason text of a refusal the server sent: its message, or the value as text. */
export function refusalText(data: unknown): string {
  if (typeof data === "string") return data;
  if (typeof data === "object" && data !== null && typeof (data as { message?: unknown }).message === "string")
    return (data as { message: string }).message;
  return "Streamlabs refused the connection";
}

const schemes = ["http:", "https:", "ws:", "wss:"];

/**
 * The URL as the library may take it. The library drops the page WebSocket's refusal of a URL
 * and would wait out the attempt's limit instead, so a URL the page would refuse throws here.
 */
function checkedUrl(url: string): string {
  const { protocol } = new URL(url);
  if (!schemes.includes(protocol)) throw new SyntaxError(`The URL's scheme must be http, https, ws or wss, not ${protocol}`);
  return url;
}

/** Stops the socket for good: no more events, no more reconnecting. */
export function closeStreamlabsSocket(socket: StreamlabsSocket): void {
  socket.removeAllListeners();
  socket.close();
}

/** Opens the socket with the token at `url`, wiring its events to `attempt`; `received` takes each alert's value. */
export function openStreamlabsSocket(
  url: string,
  token: string,
  attempt: ConnectionAttempt,
  received: (value: unknown) => void,
  options: SocketOptions = defaultSocketOptions,
): StreamlabsSocket {
  const socket = (options.createSocket ?? io)(checkedUrl(url), {
    transports: ["websocket"],
    autoConnect: false,
    forceNew: true,
    query: { token },
    reconnectionAttempts: options.reconnectionAttempts,
  });
  const end = (reason: string) => {
    attempt.ended(reason);
    closeStreamlabsSocket(socket);
  };

  socket.on("event", (value: unknown) => attempt.own() && received(value));
  socket.on("connect", () => attempt.connected());
  socket.on("disconnect", (reason: string) => {
    // The library does not come back from a namespace disconnect sent by the server.
    if (reason === "io server disconnect") end(serverClosedReason);
    else attempt.reconnecting();
  });
  socket.on("error", (data: unknown) => {
    // Transport failures arrive as Error objects and are followed by a drop the library
    // recovers from; anything else is the server refusing this socket.
    if (!(data instanceof Error)) end(refusalText(data));
  });
  socket.on("reconnect_failed", () => end(gaveUpReason));
  socket.open();
  return socket;
}
