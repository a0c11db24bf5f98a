// One chat client per account, made on its first connect and kept. The channels it sits in
// follow the counts of the nodes that need them; the login password is fetched afresh on every
// connect. Reconnecting is done here rather than by the chat library, which stops for good after
// a refused login and starts every wait afresh once the server welcomes it: a lost connection is
// opened again after a growing wait, a refused token is refreshed once, and a connection counts as
// dead only after silence while the page was free to hear it.
import { ReactiveMap } from "@solid-primitives/map";
import { createComputed, createRoot } from "solid-js";
import { createStore } from "solid-js/store";
import { tmi } from "../shared/connection/clientLibraries";
import type { Core, Credential } from "@kestrolune/engine";
import { serviceUrl } from "@kestrolune/bridge";
import { chatBackoffPolicy, createBackoff, type BackoffPolicy } from "./chatBackoff";
import { chatLivenessTiming, watchLiveness, type Liveness, type LivenessTiming } from "./chatLiveness";
import { chatConnection, isLoginRefusal } from "./chatText";
import { chatUrl } from "./endpoints";
import type { TwitchAccount } from "./records";

export type ChatStatus = "disconnected" | "connected";

export interface ChatClientState {
  client: tmi.Client;
  status: ChatStatus;
  /** Channel name (lower case, no "#") to the number of nodes that need it. */
  channelListenerCounts: ReactiveMap<string, number>;
}

export interface TwitchChat {
  clients: ReactiveMap<string, ChatClientState>;
  connectClient(account: TwitchAccount): Promise<void>;
  disconnectClient(account: TwitchAccount): Promise<void>;
}

type MakeClient = (options: tmi.Options) => tmi.Client;

/** What this module reaches of the library's client beyond its typed surface. */
interface ClientInternals {
  ws: WebSocket | null;
  reason: string;
  connect(): Promise<[string, number]>;
}

/** The library's own ping timeout, put out of reach: the liveness watch judges silence instead. */
const libraryPingTimeoutMs = 2 ** 31 - 1;

export function createTwitchChat(deps: {
  core: Pick<Core, "getCredential">;
  refresh: (id: string) => Promise<Credential>;
  makeClient?: MakeClient;
  backoff?: BackoffPolicy;
  liveness?: LivenessTiming;
}): TwitchChat {
  const makeClient: MakeClient = deps.makeClient ?? ((options) => new tmi.client(options));
  const clients = new ReactiveMap<string, ChatClientState>();
  /** Per account: opens the connection now and settles with the outcome; ends it for good. */
  const links = new Map<string, { open(): Promise<void>; close(): Promise<void> }>();

  function makeState(account: TwitchAccount): ChatClientState {
    const id = account.data.id;
    const client = makeClient({
      options: { skipUpdatingEmotesets: true },
      connection: { ...chatConnection(serviceUrl(chatUrl)), reconnect: false, timeout: libraryPingTimeoutMs },
      identity: {
        username: account.data.display_name,
        // Asked on every connect, so a reconnect logs in with the token the web service holds now.
        password: async () => (await deps.core.getCredential("twitch", id))?.token.access_token ?? "",
      },
    });
    const internals = client as unknown as ClientInternals;
    const openConnection = internals.connect.bind(client);
    // The library answers a RECONNECT by closing and calling connect on its own timer; the close
    // already brings the next attempt here, so its own call is let through to nothing.
    internals.connect = () => Promise.resolve(["", 0]);

    const [state, setState] = createStore<ChatClientState>({ client, status: "disconnected", channelListenerCounts: new ReactiveMap() });
    const backoff = createBackoff(deps.backoff ?? chatBackoffPolicy);
    let endScope: (() => void) | undefined;
    let wanted = false;
    let retryTimer: ReturnType<typeof setTimeout> | undefined;
    /** The refresh started after a refusal, awaited by the next attempt. */
    let refreshing: Promise<unknown> | undefined;
    /** Set once a refused login led to a refresh, until a login holds again: one refresh per run of refusals. */
    let refreshedSinceLogin = false;
    /** The connection being watched, and what it showed. */
    let watched: { ws: WebSocket; liveness: Liveness; loggedIn: boolean; refused: boolean } | undefined;
    /** Callers of `open` waiting for the outcome of the attempt under way. */
    let waiting: { resolve(): void; reject(error: Error): void }[] = [];

    const settleWaiting = (error?: Error) => {
      const callers = waiting;
      waiting = [];
      for (const caller of callers)
        if (error === undefined) caller.resolve();
        else caller.reject(error);
    };

    // Every frame proves the connection alive; a refusal is read from the frames themselves, as
    // the library's own reason is overwritten when a RECONNECT follows it.
    const watch = () => {
      const ws = internals.ws;
      if (ws === null || watched?.ws === ws) return;
      watched?.liveness.stop();
      const current = {
        ws,
        loggedIn: false,
        refused: false,
        liveness: watchLiveness(deps.liveness ?? chatLivenessTiming, () => {
          if (internals.ws !== ws) return;
          internals.reason = "Ping timeout.";
          ws.close();
        }),
      };
      watched = current;
      ws.addEventListener("message", (event: MessageEvent) => {
        current.liveness.heard();
        const data: unknown = event.data;
        if (typeof data === "string" && data.includes("NOTICE * :") && isLoginRefusal(data)) current.refused = true;
      });
      ws.addEventListener("close", () => current.liveness.stop());
    };

    const attempt = () => {
      retryTimer = undefined;
      if (!wanted) return;
      const pending = refreshing;
      refreshing = undefined;
      void Promise.resolve(pending)
        .catch(() => undefined)
        .then(() => {
          if (!wanted || retryTimer !== undefined || internals.ws !== null) return;
          // Its failure arrives as "disconnected", which decides what follows.
          openConnection().catch(() => undefined);
          watch();
        });
    };

    client.on("connecting", watch);
    client.on("connected", () => {
      if (watched !== undefined) watched.loggedIn = true;
      settleWaiting();
      if (state.status === "connected") return;
      setState("status", "connected");
      endScope = createRoot((dispose) => {
        const joined = new Set<string>();
        createComputed(() => {
          const wanted = new Set([...state.channelListenerCounts].filter(([, count]) => count > 0).map(([name]) => name));
          for (const name of wanted) if (!joined.has(name)) client.join(name).catch(() => undefined);
          for (const name of joined) if (!wanted.has(name)) client.part(name).catch(() => undefined);
          joined.clear();
          for (const name of wanted) joined.add(name);
        });
        return dispose;
      });
    });
    client.on("disconnected", (reason: string) => {
      setState("status", "disconnected");
      endScope?.();
      endScope = undefined;
      const ended = watched;
      watched?.liveness.stop();
      watched = undefined;
      const refused = ended?.refused === true || (ended === undefined && isLoginRefusal(reason));
      // Only a session that logged in and then ended without a refusal starts the waits afresh.
      if (ended?.loggedIn === true && !refused) {
        backoff.reset();
        refreshedSinceLogin = false;
      }
      // The login with the refreshed token is the same attempt for whoever waits on it.
      const refresh = refused && !refreshedSinceLogin;
      if (refresh) {
        refreshedSinceLogin = true;
        refreshing = deps.refresh(id);
      } else settleWaiting(new Error(refused ? "Login authentication failed" : reason));
      if (!wanted) return;
      clearTimeout(retryTimer);
      retryTimer = setTimeout(attempt, backoff.next());
    });

    links.set(id, {
      open() {
        wanted = true;
        const outcome = new Promise<void>((resolve, reject) => waiting.push({ resolve, reject }));
        if (internals.ws === null) {
          clearTimeout(retryTimer);
          attempt();
        }
        return outcome;
      },
      async close() {
        wanted = false;
        clearTimeout(retryTimer);
        retryTimer = undefined;
        settleWaiting(new Error("Chat was disconnected"));
        if (internals.ws !== null) await client.disconnect().catch(() => undefined);
      },
    });
    return state;
  }

  return {
    clients,
    async connectClient(account) {
      const id = account.data.id;
      let state = clients.get(id);
      if (state === undefined) {
        state = makeState(account);
        clients.set(id, state);
      }
      if (state.status !== "disconnected") return;
      await links.get(id)!.open();
    },
    async disconnectClient(account) {
      await links.get(account.data.id)?.close();
    },
  };
}
