// The enabled accounts: loaded from the web service's Twitch credentials and remembered in
// the persisted settings.
import type { Core } from "@kestrolune/engine";
import { createAccountToggles, type AccountToggles } from "../shared/accountToggles";
import type { HelixClient } from "./helixClient";
import type { SetAccountFlags } from "./persisted";
import { twitchUserSchema, type TwitchUser } from "./records";

export interface TwitchAuth extends AccountToggles<TwitchUser> {
  clientId: string;
}

export function createTwitchAuth(deps: { core: Core; helixClient: HelixClient; clientId: string; setFlags: SetAccountFlags }): TwitchAuth {
  const toggles = createAccountToggles<TwitchUser>({
    core: deps.core,
    provider: "twitch",
    async fetchUser(credential) {
      const reply = (await deps.helixClient.call("GET /users", credential)) as { data?: unknown[] } | undefined;
      const user = twitchUserSchema.safeParse(reply?.data?.[0]);
      if (!user.success) throw new Error("Twitch returned no user record for this account");
      return user.data;
    },
    // An enabled account has a member, with its flags as they are.
    remember: (id) => deps.setFlags(id, {}),
    // The account's chat and EventSub connections stay as they are.
    forget: (id) => deps.setFlags(id, undefined),
  });
  return { ...toggles, clientId: deps.clientId };
}
