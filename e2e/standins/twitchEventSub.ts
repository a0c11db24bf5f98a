// Twitch's EventSub over WebSocket (at "/ws") and its subscription route, which the Helix
// stand-in of twitch.ts serves once `attachEventSub` adds it. A session is welcomed at once,
// gets keepalives while it is idle, carries its subscriptions across a reconnect ("/ws?reconnect=
// SESSION"), and receives the notifications a test sends for the types it subscribed to.
import type { Server } from "node:http";
import { randomUUID } from "node:crypto";
import type { WebSocket } from "ws";
import { sendJson, startHttpStandin, type LoggedRequest } from "./http";
import { serveWebSockets } from "./webSocket";
import type { TwitchStandin, TwitchUserRecord } from "./twitch";

export interface EventSubSubscription {
  id: string;
  type: string;
  version: string;
  condition: Record<string, string>;
  sessionId: string;
  user: TwitchUserRecord;
}

export interface EventSubConnection {
  socket: WebSocket;
  sessionId: string;
  /** The path and query the client connected to. */
  url: string;
  /** Every message sent on it, parsed. */
  sent: { metadata: { message_type: string; message_id: string }; payload: unknown }[];
  closed: boolean;
  /** When true the stand-in sends it nothing more, as a connection that died quietly. */
  silent: boolean;
}

export interface EventSubStandin {
  server: Server;
  port: number;
  /** "ws://127.0.0.1:PORT/ws" */
  url: string;
  /** The keepalive timeout the welcome names; keepalives go out at this period while idle. */
  keepaliveSeconds: number;
  /** A new session without any subscription this long after its welcome is closed with 4003. */
  unusedCloseMs: number;
  connections: EventSubConnection[];
  subscriptions: EventSubSubscription[];
  /** Every subscription request in order of arrival, the refused ones included. */
  requests: { body: unknown; status: number }[];
  /** Sends a notification to every live session subscribed to the type; answers its message id. */
  notify(type: string, event: unknown, messageId?: string): string;
  /**
   * Asks a session's live connection to move to a new one, at Twitch's own URL (which the
   * endpoints file maps here) or at the URL given.
   */
  reconnect(sessionId: string, url?: string): void;
  /** The session's connection that currently gets its messages. */
  liveConnection(sessionId: string): EventSubConnection | undefined;
  close(): Promise<void>;
}

const publicEventSubUrl = "wss://eventsub.wss.twitch.tv/ws";

function envelope(type: string, payload: unknown, extra: Record<string, string> = {}, messageId: string = randomUUID()) {
  return { metadata: { message_id: messageId, message_type: type, message_timestamp: new Date().toISOString(), ...extra }, payload };
}

export async function startEventSub(keepaliveSeconds = 10): Promise<EventSubStandin> {
  // Plain HTTP requests get the stand-ins' "404: Not Found".
  const http = await startHttpStandin(() => undefined);
  const { port, server } = http;

  const send = (connection: EventSubConnection, message: ReturnType<typeof envelope>) => {
    if (connection.closed || connection.silent) return;
    connection.sent.push(message);
    connection.socket.send(JSON.stringify(message));
  };
  const session = (id: string, status: string, keepalive: number | null, reconnectUrl: string | null) => ({
    session: { id, status, connected_at: new Date().toISOString(), keepalive_timeout_seconds: keepalive, reconnect_url: reconnectUrl },
  });

  const self: EventSubStandin = {
    server,
    port,
    url: `ws://127.0.0.1:${port}/ws`,
    keepaliveSeconds,
    unusedCloseMs: 10_000,
    connections: [],
    subscriptions: [],
    requests: [],
    notify(type, event, messageId = randomUUID()) {
      const sessions = new Set(self.subscriptions.filter((s) => s.type === type).map((s) => s.sessionId));
      for (const sessionId of sessions) {
        const connection = self.liveConnection(sessionId);
        const subscription = self.subscriptions.find((s) => s.type === type && s.sessionId === sessionId)!;
        if (connection === undefined) continue;
        const payload = {
          subscription: { id: subscription.id, status: "enabled", type, version: subscription.version, condition: subscription.condition },
          event,
        };
        send(
          connection,
          envelope("notification", payload, { subscription_type: type, subscription_version: subscription.version }, messageId),
        );
      }
      return messageId;
    },
    reconnect(sessionId, url = `${publicEventSubUrl}?reconnect=${sessionId}`) {
      const connection = self.liveConnection(sessionId);
      if (connection) send(connection, envelope("session_reconnect", session(sessionId, "reconnecting", null, url)));
    },
    liveConnection: (sessionId) => self.connections.filter((c) => c.sessionId === sessionId && !c.closed).at(-1),
    close: () => sockets.close(),
  };

  const sockets = serveWebSockets(
    http,
    (path) => path === "/ws",
    (socket, request) => {
      const url = request.url ?? "/ws";
      const resumed = new URL(url, "http://127.0.0.1").searchParams.get("reconnect");
      const previous = resumed === null ? undefined : self.liveConnection(resumed);
      const sessionId = previous?.sessionId ?? randomUUID();
      const connection: EventSubConnection = { socket, sessionId, url, sent: [], closed: false, silent: false };
      self.connections.push(connection);
      let idle: ReturnType<typeof setInterval> | undefined;
      socket.on("close", () => {
        connection.closed = true;
        clearInterval(idle);
      });
      // Clients never speak on this socket.
      socket.on("message", () => socket.close(4001, "Client sent inbound traffic"));
      send(connection, envelope("session_welcome", session(sessionId, "connected", self.keepaliveSeconds, null)));
      // The old connection of a reconnect closes once the new one is welcomed.
      if (previous !== undefined) setTimeout(() => previous.socket.close(4004, "Reconnect grace time expired"), 200);
      else
        setTimeout(() => {
          if (!self.subscriptions.some((s) => s.sessionId === sessionId)) socket.close(4003, "Connection unused");
        }, self.unusedCloseMs);
      let lastCount = connection.sent.length;
      idle = setInterval(
        () => {
          if (connection.sent.length === lastCount) send(connection, envelope("session_keepalive", {}));
          lastCount = connection.sent.length;
        },
        // Twitch's longest timeout bounds the period, so a test's oversized one stays a valid delay.
        Math.min(self.keepaliveSeconds, 600) * 1000 * 0.8,
      );
    },
  );
  return self;
}

/** The Helix route "POST /eventsub/subscriptions" for WebSocket sessions of this stand-in. */
export function attachEventSub(twitch: TwitchStandin, eventSub: EventSubStandin): void {
  twitch.helixRoutes.push((request: LoggedRequest, response, user, path) => {
    if (request.method !== "POST" || path !== "/eventsub/subscriptions") return false;
    let body: {
      type?: unknown;
      version?: unknown;
      condition?: Record<string, string>;
      transport?: { method?: unknown; session_id?: unknown };
    };
    try {
      body = JSON.parse(request.body) as typeof body;
    } catch {
      body = {};
    }
    const answer = (status: number, reply: unknown) => {
      eventSub.requests.push({ body, status });
      sendJson(response, status, reply);
    };
    const sessionId = body.transport?.session_id;
    if (
      typeof body.type !== "string" ||
      typeof body.version !== "string" ||
      body.transport?.method !== "websocket" ||
      typeof sessionId !== "string"
    ) {
      answer(400, { error: "Bad Request", status: 400, message: "invalid subscription request" });
      return true;
    }
    if (eventSub.liveConnection(sessionId) === undefined) {
      answer(400, { error: "Bad Request", status: 400, message: "websocket transport session does not exist or has already disconnected" });
      return true;
    }
    if (eventSub.subscriptions.some((s) => s.sessionId === sessionId && s.type === body.type)) {
      answer(409, { error: "Conflict", status: 409, message: "subscription already exists" });
      return true;
    }
    const subscription: EventSubSubscription = {
      id: randomUUID(),
      type: body.type,
      version: body.version,
      condition: body.condition ?? {},
      sessionId,
      user,
    };
    eventSub.subscriptions.push(subscription);
    answer(202, {
      data: [
        {
          id: subscription.id,
          status: "enabled",
          type: subscription.type,
          version: subscription.version,
          condition: subscription.condition,
          created_at: new Date().toISOString(),
          transport: { method: "websocket", session_id: sessionId, connected_at: new Date().toISOString() },
          cost: 0,
        },
      ],
      total: eventSub.subscriptions.length,
      total_cost: 0,
      max_total_cost: 10,
    });
    return true;
  });
}

/** The endpoint file's entry that sends EventSub sockets to this stand-in. */
export function eventSubEndpoints(eventSub: EventSubStandin): Record<string, string> {
  return { [publicEventSubUrl]: eventSub.url };
}
