// Streamlabs on one server: the socket API (a real socket.io 2 server, Engine.IO protocol 3,
// as the v2 client speaks it) that sends alerts as "event" messages to sockets opened with a
// known token, and the REST API's "/api/v2.0/user" for OAuth access tokens. A socket opened
// with an unknown token is refused with an error packet, as socket.io middleware refuses.
import socketIo from "socket.io";
import { header, sendJson, startHttpStandin, type HttpStandin } from "./http";

export interface StreamlabsStandin extends HttpStandin {
  /** Socket API tokens the server accepts. */
  socketTokens: Set<string>;
  /** The token of every socket handshake, refused ones included, in order. */
  handshakes: string[];
  /** Sockets connected now. */
  connected(): number;
  /** Sends an alert to every connected socket. */
  alert(value: unknown): void;
  /** Ends every connected socket from the server's side (the namespace disconnect). */
  disconnectAll(): void;
  /** Drops every connection as a network failure would: the client's library reconnects. */
  dropAll(): void;
  /** OAuth access tokens to the user's display name. */
  users: Map<string, string>;
}

export async function startStreamlabs(): Promise<StreamlabsStandin> {
  let self!: StreamlabsStandin;
  const standin = await startHttpStandin((request, response) => {
    if (request.method === "GET" && request.path === "/api/v2.0/user") {
      const token = (header(request, "authorization") ?? "").replace(/^Bearer /, "");
      const name = self.users.get(token);
      if (name === undefined) return sendJson(response, 401, { error: "Unauthorized", message: "Unauthorized" });
      return sendJson(response, 200, { streamlabs: { id: 1, display_name: name }, twitch: null, youtube: null });
    }
  });
  const io = socketIo(standin.server, { serveClient: false, transports: ["websocket"] });
  io.use((socket, next) => {
    const token = String(socket.handshake.query.token ?? "");
    self.handshakes.push(token);
    if (self.socketTokens.has(token)) next();
    else next(new Error("Invalid token"));
  });

  const closeHttp = standin.close;
  self = Object.assign(standin, {
    socketTokens: new Set<string>(),
    handshakes: [] as string[],
    connected: () => Object.keys(io.sockets.sockets).length,
    alert: (value: unknown) => void io.emit("event", value),
    disconnectAll: () => {
      for (const socket of Object.values(io.sockets.sockets)) socket.disconnect(true);
    },
    dropAll: () => {
      for (const socket of Object.values(io.sockets.sockets)) socket.conn.transport.close();
    },
    users: new Map<string, string>(),
    close: async () => {
      await new Promise<void>((resolve) => io.close(() => resolve()));
      await closeHttp().catch(() => undefined);
    },
  });
  return self;
}

/** The endpoint file's entries that send the Streamlabs package to this stand-in. */
export function streamlabsEndpoints(streamlabs: StreamlabsStandin): Record<string, string> {
  return {
    "https://sockets.streamlabs.com": streamlabs.origin,
    "https://streamlabs.com/api/v2.0": `${streamlabs.origin}/api/v2.0`,
  };
}
