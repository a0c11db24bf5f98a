// Peers that accept a connection and then never answer: a TCP listener that takes the socket
// and says nothing (the WebSocket handshake never completes, an HTTP request is never
// answered), and a WebSocket server that completes the handshake, with any subprotocol offered,
// and then sends nothing. Both listen on 127.0.0.1, port 0, and count the connections they took.
import { createServer, type Socket } from "node:net";
import type { AddressInfo } from "node:net";
import { startHttpStandin } from "./http";
import { anyPath, serveWebSockets } from "./webSocket";

export interface SilentPeer {
  /** "ws://127.0.0.1:PORT". */
  url: string;
  /** Connections taken so far. */
  accepted(): number;
  close(): Promise<void>;
}

export interface SilentTcpPeer extends SilentPeer {
  /** Connections taken and not yet closed by the client. */
  open(): number;
}

export async function startSilentTcpPeer(): Promise<SilentTcpPeer> {
  const sockets = new Set<Socket>();
  let accepted = 0;
  const server = createServer((socket) => {
    accepted++;
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
    socket.on("error", () => undefined);
    // What the client sends is dropped unread, so that its close is seen.
    socket.resume();
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `ws://127.0.0.1:${(server.address() as AddressInfo).port}`,
    accepted: () => accepted,
    open: () => sockets.size,
    close: () =>
      new Promise<void>((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.close(() => resolve());
      }),
  };
}

export async function startMuteWebSocketPeer(): Promise<SilentPeer> {
  const http = await startHttpStandin(() => undefined);
  let accepted = 0;
  const { close } = serveWebSockets(http, anyPath, () => accepted++, {
    handleProtocols: (protocols) => protocols.values().next().value ?? false,
  });
  return { url: `ws://127.0.0.1:${http.port}`, accepted: () => accepted, close };
}
