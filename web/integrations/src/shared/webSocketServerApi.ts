// The host's local WebSocket servers as the desktop application hands them to the packages
// that accept connections from other programs.
import type { Args, Message, RpcError } from "@kestrolune/bridge";

export type WebSocketServerItem = [client: number, message: Message];

export interface WebSocketServerApi {
  /**
   * Starts a server on the port and answers its stop function at once. A port the host cannot
   * open (taken, out of range) is reported later through onError; the server has ended then.
   */
  startServer(port: number, onData: (item: WebSocketServerItem) => void, onError?: (error: RpcError) => void): Promise<() => void>;
  stopServer(stop: () => void): void;
  sendMessage(args: Args): Promise<null>;
}

/** What a row or form shows when a server could not start: a sentence, never the host's internals. */
export function startFailureText(port: number, error: { message?: unknown }): string {
  const message = typeof error.message === "string" ? error.message : "";
  if (/in use/i.test(message)) return `Port ${port} is already in use`;
  const reason = message.replace(/^Failed to bind [^:]*:\d+: /, "").trim();
  return reason ? `Port ${port} could not be opened: ${reason}` : `Port ${port} could not be opened`;
}
