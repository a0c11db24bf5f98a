import { z } from "zod";
import { None, Some } from "../option/option";
import { createOptionSignal } from "../option/reactive";
import { persistedOption } from "../storage/persistedSetting";

export const authTokenKey = "kl-auth-token";

/** The web service token: read afresh by every request, kept in local storage across restarts. */
export interface AuthToken {
  get(): string | null;
  /** A token writes the storage key; null or an empty text removes it. */
  set(token: string | null): void;
}

/** Reads the stored token now (at page start for the page's one token). */
export function createAuthToken(): AuthToken {
  const [get, set] = persistedOption(createOptionSignal<string>(None), authTokenKey, z.string());
  return {
    get: () => {
      const token = get().toNullable();
      return typeof token === "string" ? token : null;
    },
    set: (token) => void set(token ? Some(token) : None),
  };
}

export const authToken: AuthToken = createAuthToken();
