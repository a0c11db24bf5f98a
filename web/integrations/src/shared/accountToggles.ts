// The accounts a package enables one by one from the web service's credentials (Discord's and
// Twitch's): enabling loads the account once through its credential and remembers the id in the
// package's stored settings; disabling forgets both. What is stored, and how, is the package's.
import { ReactiveMap } from "@solid-primitives/map";
import type { Accessor } from "solid-js";
import type { Core, Credential } from "@kestrolune/engine";
import type { Account } from "./account";
import { lazyOnce } from "./lazyOnce";

export interface AccountToggles<Data> {
  /** Credential id to the loaded account; the accessor yields nothing when the web service holds no such credential. */
  accounts: ReactiveMap<string, Accessor<Account<Data> | undefined>>;
  /** Loads the account and remembers it; a failed load changes nothing. */
  enableAccount(id: string): Promise<void>;
  disableAccount(id: string): void;
}

export interface AccountToggleRules<Data> {
  core: Pick<Core, "getCredential">;
  /** The web service's name for the service ("discord", "twitch"). */
  provider: string;
  /** The service's record of the credential's user; a throw fails the enabling. */
  fetchUser(credential: Credential): Promise<Data>;
  /** Stores the id as enabled. */
  remember(id: string): void;
  /** Stores the id as no longer enabled. */
  forget(id: string): void;
}

export function createAccountToggles<Data>(rules: AccountToggleRules<Data>): AccountToggles<Data> {
  const accounts = new ReactiveMap<string, Accessor<Account<Data> | undefined>>();
  return {
    accounts,
    async enableAccount(id) {
      const load = lazyOnce(async (): Promise<Account<Data> | undefined> => {
        const credential = await rules.core.getCredential(rules.provider, id);
        if (credential === null) return undefined;
        return { data: await rules.fetchUser(credential), credential };
      });
      const account = await load();
      accounts.set(id, () => account);
      rules.remember(id);
    },
    disableAccount(id) {
      accounts.delete(id);
      rules.forget(id);
    },
  };
}
