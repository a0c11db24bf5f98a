// WebSocket endpoints on an HTTP stand-in's own server: upgrades for the paths a stand-in
// serves are accepted, others refused, and closing the stand-in ends its sockets first.
import type { IncomingMessage } from "node:http";
import { WebSocketServer, type WebSocket } from "ws";
import type { HttpStandin } from "./http";

/**
 * Accepts WebSocket upgrades whose request path `accepts` takes and hands each new socket to
 * `onConnection`; returns the stand-in's close, which now terminates those sockets too.
 */
export function serveWebSockets(
  standin: HttpStandin,
  accepts: (path: string) => boolean,
  onConnection: (socket: WebSocket, request: IncomingMessage) => void,
): () => Promise<void> {
  const wss = new WebSocketServer({ noServer: true });
  standin.server.on("upgrade", (request: IncomingMessage, socket, head) => {
    const path = new URL(request.url ?? "/", "http://127.0.0.1").pathname;
    if (!accepts(path)) return socket.destroy();
    wss.handleUpgrade(request, socket, head, (ws) => onConnection(ws, request));
  });
  const closeHttp = standin.close;
  return async () => {
    for (const client of wss.clients) client.terminate();
    wss.close();
    await closeHttp();
  };
}
