// WebSocket endpoints of the stand-ins, the one way every stand-in serves WebSocket: on an HTTP
// stand-in's own server (upgrades for the paths a stand-in serves are accepted, others refused,
// and closing the stand-in ends its sockets first), or as a service that speaks WebSocket only.
import type { IncomingMessage } from "node:http";
import { WebSocketServer, type WebSocket } from "ws";
import { startHttpStandin, type HttpStandin } from "./http";

export interface WebSocketEndpoint {
  /** The sockets open now. */
  clients: Set<WebSocket>;
  /** Closes the stand-in, terminating these sockets first. */
  close(): Promise<void>;
}

export interface WebSocketEndpointOptions {
  /** Picks the subprotocol to answer from those the client offers; false refuses the socket. */
  handleProtocols?: (offered: Set<string>) => string | false;
}

/**
 * Accepts WebSocket upgrades whose request path `accepts` takes and hands each new socket to
 * `onConnection`.
 */
export function serveWebSockets(
  standin: HttpStandin,
  accepts: (path: string) => boolean,
  onConnection: (socket: WebSocket, request: IncomingMessage) => void,
  options: WebSocketEndpointOptions = {},
): WebSocketEndpoint {
  const wss = new WebSocketServer({ noServer: true, handleProtocols: options.handleProtocols });
  standin.server.on("upgrade", (request: IncomingMessage, socket, head) => {
    const path = new URL(request.url ?? "/", "http://127.0.0.1").pathname;
    if (!accepts(path)) return socket.destroy();
    wss.handleUpgrade(request, socket, head, (ws) => onConnection(ws, request));
  });
  const closeHttp = standin.close;
  return {
    clients: wss.clients,
    close: async () => {
      for (const client of wss.clients) client.terminate();
      wss.close();
      await closeHttp();
    },
  };
}

/** Every request path. */
export const anyPath = () => true;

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

/**
 * A service that speaks WebSocket only, at `path`, keeping every connection with the texts it
 * received; `answer` sees each text a client sends, after it has been logged.
 */
export async function startSocketStandin(
  path: string,
  answer: (connection: SocketConnection, text: string) => void,
): Promise<SocketStandin> {
  const connections: SocketConnection[] = [];
  const standin = await startHttpStandin(() => undefined);
  const { close } = serveWebSockets(
    standin,
    (requested) => requested === path,
    (socket) => {
      const connection: SocketConnection = { socket, texts: [], closed: false };
      connections.push(connection);
      socket.on("close", () => (connection.closed = true));
      socket.on("message", (data) => {
        const text = String(data);
        connection.texts.push(text);
        answer(connection, text);
      });
    },
  );
  return {
    url: `ws://127.0.0.1:${standin.port}${path}`,
    port: standin.port,
    connections,
    dropAll: () => {
      for (const connection of connections) if (!connection.closed) connection.socket.terminate();
    },
    close,
  };
}
