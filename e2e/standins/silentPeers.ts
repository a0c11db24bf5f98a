// Peers that accept a connection and then never answer: a TCP listener that takes the socket
// and says nothing (the WebSocket handshake never completes), and a WebSocket server that
// completes the handshake, with any subprotocol offered, and then sends nothing. Both listen on
// 127.0.0.1, port 0, and count the connections they took.
import { createServer, type Socket } from "node:net";
import type { AddressInfo } from "node:net";
import { dirname, join } from "node:path";
import { createRequire } from "node:module";
import type { WebSocketServer as Server } from "ws";

// ws's Node entry by its file: test runners that resolve for the browser would hand over its stub.
const require = createRequire(import.meta.url);
const { WebSocketServer } = require(join(dirname(require.resolve("ws/package.json")), "index.js")) as {
  WebSocketServer: typeof Server;
};

export interface SilentPeer {
  /** "ws://127.0.0.1:PORT". */
  url: string;
  /** Connections taken so far. */
  accepted(): number;
  close(): Promise<void>;
}

export async function startSilentTcpPeer(): Promise<SilentPeer> {
  const sockets = new Set<Socket>();
  let accepted = 0;
  const server = createServer((socket) => {
    accepted++;
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
    socket.on("error", () => undefined);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `ws://127.0.0.1:${(server.address() as AddressInfo).port}`,
    accepted: () => accepted,
    close: () =>
      new Promise<void>((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.close(() => resolve());
      }),
  };
}

export async function startMuteWebSocketPeer(): Promise<SilentPeer> {
  const server = new WebSocketServer({
    host: "127.0.0.1",
    port: 0,
    handleProtocols: (protocols) => protocols.values().next().value ?? false,
  });
  await new Promise<void>((resolve) => server.once("listening", resolve));
  let accepted = 0;
  server.on("connection", () => accepted++);
  return {
    url: `ws://127.0.0.1:${(server.address() as AddressInfo).port}`,
    accepted: () => accepted,
    close: () =>
      new Promise<void>((resolve) => {
        for (const socket of server.clients) socket.terminate();
        server.close(() => resolve());
      }),
  };
}
