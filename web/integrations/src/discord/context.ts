// The package's state: the enabled accounts, the loaded bots and their gateway sockets, the
// stored record behind them, and the start-up work that brings them back.
import { ReactiveMap } from "@solid-primitives/map";
import type { Accessor } from "solid-js";
import { type Core, readStoredRecord, storeSetting } from "@kestrolune/engine";
import { connectionReason } from "@kestrolune/ui";
import { createAccountToggles, type AccountToggles } from "../shared/accountToggles";
import { lazyOnce } from "../shared/lazyOnce";
import type { KeyedConnections } from "../shared/connection/keyedConnections";
import { openPageSocket, type OpenSocket } from "../shared/connection/pageSocket";
import { createGatewayConnections, gatewayClosedEarly } from "./gatewaySocket";
import {
  defaultSettings,
  discordUserSchema,
  storageKey,
  storedSettingsSchema,
  type Bot,
  type DiscordUser,
  type StoredSettings,
} from "./records";
import { createDiscordApi, type DiscordApi } from "./restClient";

export interface DiscordAuthState extends AccountToggles<DiscordUser> {
  /** Bot token to the loaded bot. */
  bots: ReactiveMap<string, Accessor<Bot | undefined>>;
  addBot(token: string): Promise<void>;
  removeBot(token: string): void;
}

export interface DiscordGateway {
  /** Bot user id to its gateway connection, connected once identified. */
  connections: KeyedConnections<string, WebSocket>;
  connectSocket(bot: Bot): Promise<void>;
  disconnectSocket(botId: string): void;
}

export interface DiscordContext {
  api: DiscordApi;
  auth: DiscordAuthState;
  gateway: DiscordGateway;
  core: Core;
  setup: Promise<void>;
}

export function createDiscordContext(core: Core, openSocket: OpenSocket = openPageSocket): DiscordContext {
  const api = createDiscordApi(core);
  const stored: StoredSettings = readStoredRecord(storageKey, storedSettingsSchema, defaultSettings);
  const save = () => storeSetting(storageKey, stored);

  const toggles = createAccountToggles<DiscordUser>({
    core,
    provider: "discord",
    fetchUser: async (credential) => discordUserSchema.parse(await api.call("GET /users/@me", { type: "cred", cred: credential })),
    remember(id) {
      if (!stored.users.includes(id)) stored.users.push(id);
      save();
    },
    forget(id) {
      stored.users = stored.users.filter((user) => user !== id);
      save();
    },
  });
  const bots = new ReactiveMap<string, Accessor<Bot | undefined>>();
  const tokens = new Map<string, string>();
  const connections = createGatewayConnections((botId) => tokens.get(botId) ?? "", openSocket);

  const auth: DiscordAuthState = {
    ...toggles,
    bots,
    async addBot(token) {
      if (bots.has(token)) return;
      const load = lazyOnce(async (): Promise<Bot> => {
        // A reply without a user id fails here, so no bot is stored under a missing id.
        const data = discordUserSchema.parse(await api.call("GET /users/@me", { type: "bot", token }));
        return { token, data };
      });
      const bot = await load();
      bots.set(token, () => bot);
      stored.bots[bot.data.id] = { ...stored.bots[bot.data.id], token };
      save();
    },
    removeBot(token) {
      const botId = bots.get(token)?.()?.data.id;
      bots.delete(token);
      for (const [id, entry] of Object.entries(stored.bots)) if (entry.token === token) delete stored.bots[id];
      save();
      // A logged-out bot keeps no gateway connection.
      if (botId !== undefined) connections.remove(botId);
    },
  };

  const gateway: DiscordGateway = {
    connections,
    async connectSocket(bot) {
      const botId = bot.data.id;
      if (connections.socket(botId) === undefined) {
        tokens.set(botId, bot.token);
        await connections.connect(botId);
        const state = connections.state(botId);
        if (state.type !== "connected") throw new Error(connectionReason(state) ?? gatewayClosedEarly);
      }
      const entry = stored.bots[botId];
      if (entry !== undefined) {
        entry.gateway = true;
        save();
      }
    },
    disconnectSocket(botId) {
      if (connections.socket(botId) === undefined) return;
      const entry = stored.bots[botId];
      if (entry !== undefined) {
        entry.gateway = false;
        save();
      }
      connections.disconnect(botId);
    },
  };

  const setup = async () => {
    const enableAccounts = Promise.allSettled(stored.users.map((id) => auth.enableAccount(id)));
    const startBots = (async () => {
      const entries = Object.entries(stored.bots);
      await Promise.allSettled(entries.map(([, entry]) => auth.addBot(entry.token)));
      for (const [, entry] of entries) {
        const bot = bots.get(entry.token)?.();
        if (bot === undefined || entry.gateway !== true) continue;
        gateway
          .connectSocket(bot)
          .catch((error: unknown) =>
            console.warn(`Discord gateway of ${bot.data.username}:`, error instanceof Error ? error.message : error),
          );
      }
    })();
    await Promise.allSettled([enableAccounts, startBots]);
  };

  return { api, auth, gateway, core, setup: setup() };
}
