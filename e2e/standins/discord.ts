// Discord's REST API (v10, under "/api/v10") and its gateway (WebSocket, under "/gateway") on one
// server. Bots and OAuth users are known by their tokens; an unknown token gets Discord's 401.
import type { WebSocket } from "ws";
import { header, sendEmpty, sendJson, startHttpStandin, type HttpStandin, type LoggedRequest } from "./http";
import { serveWebSockets } from "./webSocket";

export interface DiscordUserRecord {
  id: string;
  username: string;
  global_name?: string | null;
  avatar?: string | null;
  banner?: string | null;
}

export interface GatewayConnection {
  socket: WebSocket;
  /** Every message the client sent, parsed, with the time it arrived. */
  received: { at: number; message: { op: number; d: unknown } }[];
  /** The bot token this connection identified with, once it has. */
  identifiedAs?: string;
  closed: boolean;
  openedAt: number;
}

export interface DiscordStandin extends HttpStandin {
  /** Authorization header value ("Bot T" or "Bearer T") to the user it stands for. */
  tokens: Map<string, DiscordUserRecord>;
  users: Map<string, DiscordUserRecord>;
  members: Map<string, { user: DiscordUserRecord; nick: string | null; roles: string[] }>;
  roles: Map<string, { id: string; name: string; position: number; mentionable: boolean; permissions: string }[]>;
  /** OAuth access tokens not in `tokens` that stand for a user (a refreshed token, say). */
  acceptBearer: (accessToken: string) => DiscordUserRecord | undefined;
  /** Channels whose messages are refused with 403 "Missing Permissions". */
  forbiddenChannels: Set<string>;
  /** Messages posted to channels: channel id, the parsed body, the authorization used. */
  posted: { channel: string; body: unknown; authorization: string | undefined }[];
  webhookCalls: LoggedRequest[];
  gateway: {
    connections: GatewayConnection[];
    heartbeatIntervalMs: number;
    /** When set, connections are closed at once, before Hello. */
    closeBeforeHello: boolean;
    /** When set, connections stay open and never get a Hello. */
    withholdHello: boolean;
    /** Sends a dispatch to every identified connection, with its next sequence number. */
    dispatch(t: string, d: unknown): void;
  };
}

const unauthorized = { message: "401: Unauthorized", code: 0 };

export async function startDiscord(): Promise<DiscordStandin> {
  let self!: DiscordStandin;
  let sequence = 0;
  const user = (request: LoggedRequest) => {
    const authorization = header(request, "authorization") ?? "";
    return self.tokens.get(authorization) ?? self.acceptBearer(authorization.replace(/^Bearer /, ""));
  };

  const standin = await startHttpStandin((request, response) => {
    const webhook = /^\/api\/webhooks\/\d+\/[\w-]+$/.exec(request.path);
    if (request.method === "POST" && webhook) {
      self.webhookCalls.push(request);
      return sendEmpty(response, 204);
    }
    if (!request.path.startsWith("/api/v10/")) return;
    const me = user(request);
    if (!me) return sendJson(response, 401, unauthorized);
    const path = request.path.slice("/api/v10".length);
    let match: RegExpExecArray | null;
    if (request.method === "GET" && path === "/users/@me") return sendJson(response, 200, me);
    if (request.method === "GET" && (match = /^\/users\/(\d+)$/.exec(path))) {
      const found = self.users.get(match[1]);
      return found ? sendJson(response, 200, found) : sendJson(response, 404, { message: "Unknown User", code: 10013 });
    }
    if (request.method === "GET" && (match = /^\/guilds\/(\d+)\/members\/(\d+)$/.exec(path))) {
      const found = self.members.get(`${match[1]}/${match[2]}`);
      return found ? sendJson(response, 200, found) : sendJson(response, 404, { message: "Unknown Member", code: 10007 });
    }
    if (request.method === "GET" && (match = /^\/guilds\/(\d+)\/roles$/.exec(path)))
      return sendJson(response, 200, self.roles.get(match[1]) ?? []);
    if (request.method === "POST" && (match = /^\/channels\/(\d+)\/messages$/.exec(path))) {
      if (self.forbiddenChannels.has(match[1])) return sendJson(response, 403, { message: "Missing Permissions", code: 50013 });
      const body = JSON.parse(request.body) as { content: string };
      self.posted.push({ channel: match[1], body, authorization: header(request, "authorization") });
      return sendJson(response, 200, { id: String(1000 + self.posted.length), channel_id: match[1], content: body.content, type: 0 });
    }
  });

  const { close } = serveWebSockets(
    standin,
    (path) => path.startsWith("/gateway"),
    (ws) => {
      const connection: GatewayConnection = { socket: ws, received: [], closed: false, openedAt: Date.now() };
      self.gateway.connections.push(connection);
      ws.on("close", () => (connection.closed = true));
      if (self.gateway.closeBeforeHello) return ws.close(4000, "Unknown error");
      ws.on("message", (data) => {
        const message = JSON.parse(String(data)) as { op: number; d: unknown };
        connection.received.push({ at: Date.now(), message });
        if (message.op === 1) ws.send(JSON.stringify({ op: 11, d: null, s: null, t: null }));
        if (message.op === 2) {
          const token = (message.d as { token?: string }).token ?? "";
          const bot = self.tokens.get(`Bot ${token}`);
          if (!bot) return ws.close(4004, "Authentication failed.");
          connection.identifiedAs = token;
          ws.send(JSON.stringify({ op: 0, t: "READY", s: ++sequence, d: { v: 6, user: bot, session_id: "session", guilds: [] } }));
        }
      });
      if (self.gateway.withholdHello) return;
      ws.send(JSON.stringify({ op: 10, d: { heartbeat_interval: self.gateway.heartbeatIntervalMs }, s: null, t: null }));
    },
  );

  self = Object.assign(standin, {
    tokens: new Map<string, DiscordUserRecord>(),
    users: new Map<string, DiscordUserRecord>(),
    members: new Map(),
    roles: new Map(),
    acceptBearer: () => undefined,
    forbiddenChannels: new Set<string>(),
    posted: [],
    webhookCalls: [],
    gateway: {
      connections: [] as GatewayConnection[],
      heartbeatIntervalMs: 41_250,
      closeBeforeHello: false,
      withholdHello: false,
      dispatch(t: string, d: unknown) {
        const text = JSON.stringify({ op: 0, t, s: ++sequence, d });
        for (const connection of self.gateway.connections) if (connection.identifiedAs && !connection.closed) connection.socket.send(text);
      },
    },
    close,
  });
  return self;
}

/** The endpoint file's entries that send the Discord package to this stand-in. */
export function discordEndpoints(discord: DiscordStandin): Record<string, string> {
  return {
    "https://discord.com/api/v10": `${discord.origin}/api/v10`,
    "wss://gateway.discord.gg": `ws://127.0.0.1:${discord.port}/gateway`,
  };
}
