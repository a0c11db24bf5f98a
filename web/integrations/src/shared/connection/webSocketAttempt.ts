// A page WebSocket's events as a connection attempt sees them: open connects, close and error
// end it with a reason the panel can show, and messages reach the package while the socket is
// its key's own.
import type { ConnectionAttempt } from "./keyedConnections";
import type { OpenSocket } from "./pageSocket";

export const couldNotConnect = "Could not connect";
export const connectionClosed = "The connection closed";

export interface SocketTalk {
  /** Connects the attempt at open unless false: a service with a handshake connects it itself. */
  connectOnOpen?: boolean;
  opened?(ws: WebSocket): void;
  received?(data: unknown, ws: WebSocket): void;
  closed?(ws: WebSocket): void;
}

export function openWebSocketAttempt(open: OpenSocket, url: string, attempt: ConnectionAttempt, talk: SocketTalk = {}): WebSocket {
  const ws = open(url);
  let wasOpen = false;
  ws.addEventListener("open", () => {
    if (!attempt.own()) return;
    wasOpen = true;
    if (talk.connectOnOpen !== false) attempt.connected();
    talk.opened?.(ws);
  });
  ws.addEventListener("message", (event: MessageEvent) => {
    if (attempt.own()) talk.received?.(event.data, ws);
  });
  ws.addEventListener("error", () => attempt.ended(wasOpen ? connectionClosed : couldNotConnect));
  ws.addEventListener("close", (event: CloseEvent) => {
    talk.closed?.(ws);
    const why = event.reason ? `: ${event.reason}` : "";
    attempt.ended(`${wasOpen ? connectionClosed : couldNotConnect}${why}`);
  });
  return ws;
}
