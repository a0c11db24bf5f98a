// The enabled accounts: loaded from the web service's Twitch credentials and remembered in
// the persisted settings.
import { ReactiveMap } from "@solid-primitives/map";
import type { Accessor } from "solid-js";
import type { Core } from "@kestrolune/engine";
import { lazyOnce } from "../shared/lazyOnce";
import type { HelixClient } from "./helixClient";
import type { SetAccountFlags } from "./persisted";
import { twitchUserSchema, type TwitchAccount } from "./records";

export interface TwitchAuth {
  /** Account id to the loaded account; the accessor yields nothing when the web service holds no such credential. */
  accounts: ReactiveMap<string, Accessor<TwitchAccount | undefined>>;
  clientId: string;
  enableAccount(id: string): Promise<void>;
  disableAccount(id: string): void;
}

export function createTwitchAuth(deps: { core: Core; helixClient: HelixClient; clientId: string; setFlags: SetAccountFlags }): TwitchAuth {
  const accounts = new ReactiveMap<string, Accessor<TwitchAccount | undefined>>();
  return {
    accounts,
    clientId: deps.clientId,
    async enableAccount(id) {
      const load = lazyOnce(async (): Promise<TwitchAccount | undefined> => {
        const credential = await deps.core.getCredential("twitch", id);
        if (credential === null) return undefined;
        const reply = (await deps.helixClient.call("GET /users", credential)) as { data?: unknown[] } | undefined;
        const user = twitchUserSchema.safeParse(reply?.data?.[0]);
        if (!user.success) throw new Error("Twitch returned no user record for this account");
        return { data: user.data, credential };
      });
      const account = await load();
      accounts.set(id, () => account);
      deps.setFlags(id, {});
    },
    disableAccount(id) {
      // The account's chat and EventSub connections stay as they are.
      accounts.delete(id);
      deps.setFlags(id, undefined);
    },
  };
}
