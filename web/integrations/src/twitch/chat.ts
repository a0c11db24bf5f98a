// One chat client per account, made on its first connect and kept. Its connection is held by the
// keyed connections: the time limit of the login, and the retries after a lost connection or a
// failed login (a growing wait, started afresh only after a session that held). The channels it
// sits in follow the counts of the nodes that need them; the login password is fetched afresh on
// every connect, a refused token is refreshed once, and a connection counts as dead only after
// silence while the page was free to hear it.
import { ReactiveMap } from "@solid-primitives/map";
import { createComputed, createRoot } from "solid-js";
import { serviceUrl } from "@kestrolune/bridge";
import type { Core, Credential } from "@kestrolune/engine";
import { tmi } from "../shared/connection/clientLibraries";
import { createKeyedConnections, type ConnectionAttempt, type ConnectionState } from "../shared/connection/keyedConnections";
import { openPageSocket, type OpenSocket } from "../shared/connection/pageSocket";
import { retryGrowing, type GrowingDelay } from "../shared/connection/retryPolicy";
import { refusedUrlText } from "../shared/refusedUrl";
import { chatBackoffPolicy } from "./chatBackoff";
import { chatLivenessTiming, watchLiveness, type LivenessTiming } from "./chatLiveness";
import { chatSockets, type ChatSockets } from "./chatSocket";
import { isLoginRefusal } from "./chatText";
import { chatUrl } from "./endpoints";
import type { TwitchAccount } from "./records";

export type ChatStatus = "disconnected" | "connected";

export interface ChatClientState {
  client: tmi.Client;
  /** Reactive: "connected" from the client's login until its connection ends. */
  readonly status: ChatStatus;
  /** Channel name (lower case, no "#") to the number of nodes that need it. */
  channelListenerCounts: ReactiveMap<string, number>;
}

export interface TwitchChat {
  clients: ReactiveMap<string, ChatClientState>;
  /** Where the account's chat connection stands, with why it ended; reactive. */
  connection(accountId: string): ConnectionState<tmi.Client>;
  /** The account's chat is being retried (a retry waits or is under way); reactive. */
  retrying(accountId: string): boolean;
  connectClient(account: TwitchAccount): Promise<void>;
  disconnectClient(account: TwitchAccount): Promise<void>;
}

type MakeClient = (options: tmi.Options) => tmi.Client;

/** The library's own ping timeout, put out of reach: the liveness watch judges silence instead. */
const libraryPingTimeoutMs = 2 ** 31 - 1;

const loginRefused = "Login authentication failed";

export interface ChatDeps {
  core: Pick<Core, "getCredential">;
  refresh: (id: string) => Promise<Credential>;
  makeClient?: MakeClient;
  openSocket?: OpenSocket;
  backoff?: GrowingDelay;
  liveness?: LivenessTiming;
  /** How long a login may take; see attemptLimit. */
  limitMs?: number;
}

/** One account's client and what its current connection showed. */
interface ChatLink {
  state: ChatClientState;
  open(attempt: ConnectionAttempt): tmi.Client;
  /** Ends the connection without a word from it. */
  retire(): void;
  /** Settles when the connection under way logs in, or fails with no refresh to follow. */
  outcome(): Promise<void>;
  /** The connection under way ended by itself. */
  ended(reason: string | undefined): void;
  /** The package let the connection go: whoever waits on it is told. */
  abandoned(): void;
}

export function createTwitchChat(deps: ChatDeps): TwitchChat {
  const makeClient: MakeClient = deps.makeClient ?? ((options) => new tmi.client(options));
  const openSocket = deps.openSocket ?? openPageSocket;
  const clients = new ReactiveMap<string, ChatClientState>();
  const links = new Map<string, ChatLink>();
  const linkOf = new Map<tmi.Client, ChatLink>();
  const connections = createKeyedConnections<string, tmi.Client>({
    open: (id, attempt) => links.get(id)!.open(attempt),
    close: (client) => linkOf.get(client)?.retire(),
    retry: retryGrowing(deps.backoff ?? chatBackoffPolicy),
    limitMs: deps.limitMs,
    ended: (id, reason) => links.get(id)?.ended(reason),
  });

  function makeLink(account: TwitchAccount): ChatLink {
    const id = account.data.id;
    const client = makeClient({
      options: { skipUpdatingEmotesets: true },
      connection: { reconnect: false, timeout: libraryPingTimeoutMs },
      identity: {
        username: account.data.display_name,
        // Asked on every connect, so a reconnect logs in with the token the web service holds now.
        password: async () => (await deps.core.getCredential("twitch", id))?.token.access_token ?? "",
      },
    });
    const sockets: ChatSockets = chatSockets(client, openSocket);
    const channelListenerCounts = new ReactiveMap<string, number>();
    const state: ChatClientState = {
      client,
      get status() {
        return connections.state(id).type === "connected" ? "connected" : "disconnected";
      },
      channelListenerCounts,
    };

    /** The refresh started after a refusal, awaited (never failing) by the next attempt. */
    let refreshing: Promise<unknown> | undefined;
    /** Set once a refused login led to a refresh, until a login holds again: one refresh per run of refusals. */
    let refreshedSinceLogin = false;
    /** The connection under way or logged in, and what it showed. */
    let current: { attempt: ConnectionAttempt; loggedIn: boolean; refused: boolean; stop(): void } | undefined;
    /** Callers waiting for the outcome of the connection under way. */
    let waiting: { resolve(): void; reject(error: Error): void }[] = [];

    const settleWaiting = (error?: Error) => {
      const callers = waiting;
      waiting = [];
      for (const caller of callers)
        if (error === undefined) caller.resolve();
        else caller.reject(error);
    };

    const endCurrent = () => {
      current?.stop();
      current = undefined;
    };

    /** Joins the channels nodes need while logged in; rebuilt on every login. */
    const followChannels = () =>
      createRoot((dispose) => {
        const joined = new Set<string>();
        createComputed(() => {
          const wanted = new Set([...channelListenerCounts].filter(([, count]) => count > 0).map(([name]) => name));
          for (const name of wanted) if (!joined.has(name)) client.join(name).catch(() => undefined);
          for (const name of joined) if (!wanted.has(name)) client.part(name).catch(() => undefined);
          joined.clear();
          for (const name of wanted) joined.add(name);
        });
        return dispose;
      });

    client.on("connected", () => {
      if (current === undefined || !current.attempt.own()) return;
      current.loggedIn = true;
      current.attempt.connected();
      settleWaiting();
      const stopChannels = followChannels();
      const stopBefore = current.stop;
      current.stop = () => {
        stopBefore();
        stopChannels();
      };
    });

    /** Opens the socket of an attempt whose refresh (if any) is done. */
    const openFor = (attempt: ConnectionAttempt, session: NonNullable<typeof current>) => {
      const liveness = watchLiveness(deps.liveness ?? chatLivenessTiming, () => {
        const ws = sockets.held();
        if (ws === null || current !== session) return;
        (client as unknown as { reason: string }).reason = "Ping timeout.";
        ws.close();
      });
      session.stop = liveness.stop;
      sockets.open(serviceUrl(chatUrl), {
        // Every frame proves the connection alive; a refusal is read from the frames themselves,
        // as the library's own reason is overwritten when a RECONNECT follows it.
        received(data) {
          liveness.heard();
          if (typeof data === "string" && data.includes("NOTICE * :") && isLoginRefusal(data)) session.refused = true;
        },
        ended(reason) {
          if (current !== session) return;
          const refused = session.refused || isLoginRefusal(reason);
          endCurrent();
          // Only a session that logged in and then ended without a refusal starts the refreshes afresh.
          if (session.loggedIn && !refused) refreshedSinceLogin = false;
          // The login with the refreshed token is the same attempt for whoever waits on it.
          if (refused && !refreshedSinceLogin) {
            refreshedSinceLogin = true;
            // A failed refresh only means the next login tries the token the web service holds.
            refreshing = deps.refresh(id).catch(() => undefined);
          }
          attempt.ended(refused ? loginRefused : reason || undefined, refused ? { failed: true } : undefined);
        },
      });
    };

    return {
      state,
      open(attempt) {
        sockets.retire();
        endCurrent();
        const session = { attempt, loggedIn: false, refused: false, stop: () => undefined };
        current = session;
        const pending = refreshing;
        refreshing = undefined;
        // A URL the page refuses throws here, and the keyed connections show it.
        if (pending === undefined) openFor(attempt, session);
        else
          void pending.then(() => {
            if (current !== session || !attempt.own()) return;
            try {
              openFor(attempt, session);
            } catch (error) {
              attempt.ended(refusedUrlText(error));
            }
          });
        return client;
      },
      retire() {
        // A login that held until the package let it go ends the run of refusals too.
        if (current?.loggedIn === true && !current.refused) refreshedSinceLogin = false;
        endCurrent();
        sockets.retire();
      },
      outcome: () => new Promise<void>((resolve, reject) => waiting.push({ resolve, reject })),
      ended(reason) {
        if (refreshing === undefined) settleWaiting(new Error(reason ?? "Chat disconnected"));
      },
      abandoned() {
        refreshing = undefined;
        settleWaiting(new Error("Chat was disconnected"));
      },
    };
  }

  return {
    clients,
    connection: (accountId) => connections.state(accountId),
    retrying: (accountId) => connections.retrying(accountId),
    async connectClient(account) {
      const id = account.data.id;
      let link = links.get(id);
      if (link === undefined) {
        link = makeLink(account);
        links.set(id, link);
        linkOf.set(link.state.client, link);
        clients.set(id, link.state);
      }
      const now = connections.state(id);
      if (now.type === "connected") return;
      const outcome = link.outcome();
      // A connection under way is waited on, not replaced.
      if (now.type !== "connecting") void connections.connect(id);
      await outcome;
    },
    async disconnectClient(account) {
      const id = account.data.id;
      const link = links.get(id);
      if (link === undefined) return;
      connections.disconnect(id);
      link.abandoned();
      await Promise.resolve();
    },
  };
}
