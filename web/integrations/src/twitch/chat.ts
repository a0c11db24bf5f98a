// One chat client per account, made on its first connect and kept. The channels it sits in
// follow the counts of the nodes that need them; the login password is fetched afresh on every
// connect, and a refused login is retried once after a refresh of the account's credential.
import { ReactiveMap } from "@solid-primitives/map";
import { createComputed, createRoot } from "solid-js";
import { createStore } from "solid-js/store";
import tmi from "tmi.js";
import type { Core, Credential } from "@kestrolune/engine";
import { serviceUrl } from "@kestrolune/bridge";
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

export function createTwitchChat(deps: {
  core: Pick<Core, "getCredential">;
  refresh: (id: string) => Promise<Credential>;
  makeClient?: MakeClient;
}): TwitchChat {
  const makeClient: MakeClient = deps.makeClient ?? ((options) => new tmi.client(options));
  const clients = new ReactiveMap<string, ChatClientState>();
  /** The retry after a refused login, while one is under way. */
  const retries = new Map<string, Promise<void>>();

  function makeState(account: TwitchAccount): ChatClientState {
    const id = account.data.id;
    const client = makeClient({
      options: { skipUpdatingEmotesets: true },
      connection: {
        ...chatConnection(serviceUrl(chatUrl)),
        reconnect: true,
        reconnectInterval: 1000,
        reconnectDecay: 1.5,
        maxReconnectInterval: 30_000,
      },
      identity: {
        username: account.data.display_name,
        // Asked on every connect, so a reconnect logs in with the token the web service holds now.
        password: async () => (await deps.core.getCredential("twitch", id))?.token.access_token ?? "",
      },
    });
    const [state, setState] = createStore<ChatClientState>({ client, status: "disconnected", channelListenerCounts: new ReactiveMap() });
    let endScope: (() => void) | undefined;
    let retried = false;

    client.on("connected", () => {
      retried = false;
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
      if (!isLoginRefusal(reason) || retried) return;
      // tmi.js gives up after a refused login; refresh the token once and log in again.
      retried = true;
      const retry = deps
        .refresh(id)
        .then(async () => {
          (client as unknown as { reconnect: boolean }).reconnect = true;
          await client.connect();
        })
        .finally(() => retries.delete(id));
      retry.catch(() => undefined);
      retries.set(id, retry);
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
      try {
        await state.client.connect();
      } catch (error) {
        const retry = retries.get(id);
        if (retry === undefined) throw error instanceof Error ? error : new Error(String(error));
        await retry;
      }
    },
    async disconnectClient(account) {
      const state = clients.get(account.data.id);
      if (state === undefined) return;
      await state.client.disconnect();
    },
  };
}
