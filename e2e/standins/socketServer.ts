// What the WebSocket stand-ins without an HTTP side share: a ws server on 127.0.0.1 port 0 that
// keeps every connection with the texts it received.
import type { AddressInfo } from "node:net";
import { WebSocketServer, type WebSocket } from "ws";

export interface SocketConnection {
  socket: WebSocket;
  /** Every text the client sent, as it came. */
  texts: string[];
  closed: boolean;
}

export interface SocketStandin {
  /** "ws://127.0.0.1:PORT" followed by the path the service listens at. */
  url: string;
  port: number;
  connections: SocketConnection[];
  /** Ends every open connection as the service going away would. */
  dropAll(): void;
  close(): Promise<void>;
}

/** `answer` sees each text a client sends, after it has been logged. */
export async function startSocketStandin(path: string, answer: (connection: SocketConnection, text: string) => void): Promise<SocketStandin> {
  const server = new WebSocketServer({ host: "127.0.0.1", port: 0, path });
  await new Promise<void>((resolve) => server.once("listening", () => resolve()));
  const port = (server.address() as AddressInfo).port;
  const connections: SocketConnection[] = [];
  server.on("connection", (socket) => {
    const connection: SocketConnection = { socket, texts: [], closed: false };
    connections.push(connection);
    socket.on("close", () => (connection.closed = true));
    socket.on("message", (data) => {
      const text = String(data);
      connection.texts.push(text);
      answer(connection, text);
    });
  });
  return {
    url: `ws://127.0.0.1:${port}${path}`,
    port,
    connections,
    dropAll: () => {
      for (const connection of connections) if (!connection.closed) connection.socket.terminate();
    },
    close: async () => {
      for (const client of server.clients) client.terminate();
      await new Promise<void>((resolve) => server.close(() => resolve()));
    },
  };
}
