// The package's context: accounts, the Helix client, chat and EventSub, the persisted flags and
// the start-up sequence that brings the stored accounts and their connections back.
import type { Core } from "@kestrolune/engine";
import { createSharedRefresh } from "../shared/sharedRefresh";
import { createTwitchAuth, type TwitchAuth } from "./auth";
import { createTwitchChat, type TwitchChat } from "./chat";
import { clientId } from "./endpoints";
import type { OpenSocket } from "../shared/connection/pageSocket";
import { createEventSub, type EventSubTiming, type TwitchEventSub } from "./eventSub";
import { createHelixClient, type HelixClient } from "./helixClient";
import { createPersistedSettings, type SetAccountFlags } from "./persisted";
import type { StoredSettings } from "./records";

export interface TwitchContext {
  core: Core;
  auth: TwitchAuth;
  helixClient: HelixClient;
  chat: TwitchChat;
  eventSub: TwitchEventSub;
  persisted: [StoredSettings, SetAccountFlags];
  setup: Promise<void>;
}

export interface TwitchContextOptions {
  fetch?: typeof globalThis.fetch;
  makeChatClient?: Parameters<typeof createTwitchChat>[0]["makeClient"];
  openEventSubSocket?: OpenSocket;
  eventSubTiming?: Partial<EventSubTiming>;
}

export function createTwitchContext(core: Core, options: TwitchContextOptions = {}): TwitchContext {
  // Helix and chat share one refresh per account.
  const refresh = createSharedRefresh(core, "twitch");
  const persisted = createPersistedSettings();
  const helixClient = createHelixClient({ refresh, fetch: options.fetch });
  const auth = createTwitchAuth({ core, helixClient, clientId, setFlags: persisted[1] });
  const chat = createTwitchChat({ core, refresh, makeClient: options.makeChatClient });
  const eventSub = createEventSub({
    core,
    helixClient,
    setFlags: persisted[1],
    openSocket: options.openEventSubSocket,
    timing: options.eventSubTiming,
  });

  const setup = async () => {
    const [settings] = persisted;
    const ids = Object.keys(settings);
    await Promise.allSettled(ids.map((id) => auth.enableAccount(id)));
    for (const id of ids) {
      const account = auth.accounts.get(id)?.();
      if (account === undefined) continue;
      const flags = settings[id] ?? {};
      if (flags.chat)
        chat.connectClient(account).catch((error: unknown) => console.warn(`Twitch chat of ${account.data.login}:`, String(error)));
      if (flags.eventsub)
        eventSub.connectSocket(id).catch((error: unknown) => console.warn(`Twitch EventSub of ${account.data.login}:`, String(error)));
    }
  };

  return { core, auth, helixClient, chat, eventSub, persisted, setup: setup() };
}
