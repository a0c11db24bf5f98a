// Twitch's Helix API (under "/helix") and its chat, IRC over WebSocket (at "/", as the chat
// client always asks for "/"), on one server. Users are known by their access tokens; an
// unknown token gets Helix's 401, or the chat server's refused login.
import type { ServerResponse } from "node:http";
import type { WebSocket } from "ws";
import { header, sendEmpty, sendJson, startHttpStandin, type HttpStandin, type LoggedRequest } from "./http";
import { serveWebSockets } from "./webSocket";

export interface TwitchUserRecord {
  id: string;
  login: string;
  display_name: string;
}

export interface ChatConnection {
  socket: WebSocket;
  /** Every IRC line the client sent, PASS lines with the token in them included. */
  lines: string[];
  user?: TwitchUserRecord;
  channels: Set<string>;
  closed: boolean;
  /** When the client opened it (performance.now()). */
  openedAt: number;
}

/** A Helix route another stand-in adds (`path` is below "/helix"); answers true when it replied. */
export type HelixRoute = (request: LoggedRequest, response: ServerResponse, user: TwitchUserRecord, path: string) => boolean;

export interface TwitchStandin extends HttpStandin {
  /** Access token to the user it stands for, for Helix and chat alike. */
  tokens: Map<string, TwitchUserRecord>;
  /** Access tokens not in `tokens` that stand for a user (a refreshed token, say). */
  acceptToken: (accessToken: string) => TwitchUserRecord | undefined;
  /** Tokens that Helix refuses with 403 and this message. */
  forbidden: Map<string, string>;
  /** Client-Id every Helix request must carry. */
  clientId: string;
  /** Further Helix routes, tried after the token checks. */
  helixRoutes: HelixRoute[];
  chat: {
    connections: ChatConnection[];
    /** Sends a PRIVMSG from another user to every connection sitting in the channel. */
    say(channel: string, from: TwitchUserRecord, text: string, tags?: Record<string, string>): void;
    /** Sends a burst of PRIVMSG lines to one connection in one write each. */
    sendRaw(connection: ChatConnection, lines: string[]): void;
    /** Drops every connection as a network failure would. */
    dropAll(): void;
    /** Welcomes every login and then refuses it, as a server whose login service fails. */
    refuseEveryLogin: boolean;
    /** Follows each refused login with a RECONNECT in the same write. */
    reconnectOnRefusal: boolean;
    /** Asks the client to reconnect, as Twitch does before a restart. */
    askReconnect(connection: ChatConnection): void;
    /** Closes the connection normally (code 1000). */
    closeNormally(connection: ChatConnection): void;
  };
}

function helixUnauthorized() {
  return { error: "Unauthorized", status: 401, message: "Invalid OAuth token" };
}

/** A tag value as IRCv3 message tags carry it: the characters that end a tag or the line are escaped. */
const tagEscapes: Record<string, string> = { "\\": "\\\\", ";": "\\:", " ": "\\s", "\r": "\\r", "\n": "\\n" };
const escapeTagValue = (value: string) => value.replace(/[\\; \r\n]/g, (c) => tagEscapes[c]);

export function privmsg(channel: string, from: TwitchUserRecord, text: string, id: string, tags: Record<string, string> = {}): string {
  const all: Record<string, string> = {
    "badge-info": "",
    badges: "",
    color: "#1E90FF",
    "display-name": from.display_name,
    emotes: "",
    id,
    mod: "0",
    "room-id": "1",
    subscriber: "0",
    "tmi-sent-ts": String(Date.now()),
    turbo: "0",
    "user-id": from.id,
    "user-type": "",
    ...tags,
  };
  const tagText = Object.entries(all)
    .map(([k, v]) => `${k}=${escapeTagValue(v)}`)
    .join(";");
  return `@${tagText} :${from.login}!${from.login}@${from.login}.tmi.twitch.tv PRIVMSG #${channel} :${text}`;
}

export async function startTwitch(clientId = "kestrolunedevclient00000000000"): Promise<TwitchStandin> {
  let self!: TwitchStandin;
  let messageId = 0;
  const userOf = (token: string) => self.tokens.get(token) ?? self.acceptToken(token);
  const standin = await startHttpStandin((request, response) => {
    if (!request.path.startsWith("/helix/")) return;
    if (header(request, "client-id") !== self.clientId)
      return sendJson(response, 401, { error: "Unauthorized", status: 401, message: "Client ID and OAuth token do not match" });
    const token = (header(request, "authorization") ?? "").replace(/^Bearer /, "");
    const me = userOf(token);
    if (!me) return sendJson(response, 401, helixUnauthorized());
    const refusal = self.forbidden.get(token);
    if (refusal !== undefined) return sendJson(response, 403, { error: "Forbidden", status: 403, message: refusal });
    const path = request.path.slice("/helix".length);
    if (self.helixRoutes.some((extra) => extra(request, response, me, path))) return;
    if (request.method === "GET" && path === "/users") {
      const ids = request.query.getAll("id");
      const logins = request.query.getAll("login");
      const everyone = [...self.tokens.values()];
      const data = ids.length || logins.length ? everyone.filter((u) => ids.includes(u.id) || logins.includes(u.login)) : [me];
      return sendJson(response, 200, { data: data.map((u) => ({ ...u, type: "", broadcaster_type: "", description: "" })) });
    }
    if (request.method === "POST" && path === "/chat/announcements") return sendEmpty(response, 204);
  });

  // The chat client always asks for "/".
  const { close } = serveWebSockets(
    standin,
    (path) => path === "/",
    (socket) => {
      const connection: ChatConnection = { socket, lines: [], channels: new Set(), closed: false, openedAt: performance.now() };
      self.chat.connections.push(connection);
      socket.on("close", () => (connection.closed = true));
      let token = "";
      socket.on("message", (data) => {
        for (const line of String(data).split("\r\n").filter(Boolean)) {
          connection.lines.push(line);
          const [command, ...rest] = line.split(" ");
          const argument = rest.join(" ");
          if (command === "CAP") socket.send(`:tmi.twitch.tv CAP * ACK :${argument.replace(/^REQ :/, "")}\r\n`);
          else if (command === "PASS") token = argument.replace(/^oauth:/, "");
          else if (command === "NICK") {
            const user = userOf(token);
            const welcome = (login: string) =>
              [1, 2, 3, 4, 375, 372, 376].map((code) => `:tmi.twitch.tv ${String(code).padStart(3, "0")} ${login} :-\r\n`).join("");
            const refusal =
              ":tmi.twitch.tv NOTICE * :Login authentication failed\r\n" +
              (self.chat.reconnectOnRefusal ? ":tmi.twitch.tv RECONNECT\r\n" : "");
            if (!user || self.chat.refuseEveryLogin) {
              socket.send((user ? welcome(user.login) : "") + refusal);
              continue;
            }
            connection.user = user;
            socket.send(welcome(user.login));
          } else if (command === "PING") socket.send("PONG :tmi.twitch.tv\r\n");
          else if (command === "JOIN" && connection.user) {
            const login = connection.user.login;
            for (const channel of argument.split(",")) {
              connection.channels.add(channel);
              socket.send(
                `:${login}!${login}@${login}.tmi.twitch.tv JOIN ${channel}\r\n` +
                  `@badge-info=;badges=;color=;display-name=${connection.user.display_name};emote-sets=0;mod=0;subscriber=0;user-type= :tmi.twitch.tv USERSTATE ${channel}\r\n` +
                  `@emote-only=0;followers-only=-1;r9k=0;room-id=1;slow=0;subs-only=0 :tmi.twitch.tv ROOMSTATE ${channel}\r\n`,
              );
            }
          } else if (command === "PART" && connection.user) {
            const login = connection.user.login;
            connection.channels.delete(argument);
            socket.send(`:${login}!${login}@${login}.tmi.twitch.tv PART ${argument}\r\n`);
          } else if (command === "PRIVMSG" && connection.user) {
            const [channel] = argument.split(" ");
            socket.send(
              `@badge-info=;badges=;color=;display-name=${connection.user.display_name};emote-sets=0;mod=0;subscriber=0;user-type= :tmi.twitch.tv USERSTATE ${channel}\r\n`,
            );
          }
        }
      });
    },
  );

  self = Object.assign(standin, {
    tokens: new Map<string, TwitchUserRecord>(),
    acceptToken: () => undefined,
    forbidden: new Map<string, string>(),
    clientId,
    helixRoutes: [] as HelixRoute[],
    chat: {
      connections: [] as ChatConnection[],
      say(channel: string, from: TwitchUserRecord, text: string, tags?: Record<string, string>) {
        const line = privmsg(channel, from, text, `m-${++messageId}`, tags);
        for (const c of self.chat.connections) if (!c.closed && c.channels.has(`#${channel}`)) c.socket.send(`${line}\r\n`);
      },
      sendRaw(connection: ChatConnection, lines: string[]) {
        connection.socket.send(lines.map((l) => `${l}\r\n`).join(""));
      },
      dropAll() {
        for (const c of self.chat.connections) if (!c.closed) c.socket.terminate();
      },
      refuseEveryLogin: false,
      reconnectOnRefusal: false,
      askReconnect(connection: ChatConnection) {
        connection.socket.send(":tmi.twitch.tv RECONNECT\r\n");
      },
      closeNormally(connection: ChatConnection) {
        connection.socket.close(1000);
      },
    },
    close,
  });
  return self;
}

/** The endpoint file's entries that send the Twitch Events package to this stand-in. */
export function twitchEndpoints(twitch: TwitchStandin): Record<string, string> {
  return {
    "https://api.twitch.tv/helix": `${twitch.origin}/helix`,
    "wss://irc-ws.chat.twitch.tv:443": `ws://127.0.0.1:${twitch.port}`,
  };
}
