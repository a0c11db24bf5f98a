import type { HttpFetch } from "./apiClient";

/** The service's OAuth reply as sent, plus when the page received it (seconds since 1970). */
export type OAuthToken = Record<string, unknown> & { issued_at: number };

export interface OAuthHooks {
  /**
   * Signs in with the provider in the system browser. An abort ends the sign-in, and with it the
   * host's listener for the browser's callback, and rejects with the abort's reason.
   */
  authorize(provider: string, signal?: AbortSignal): Promise<OAuthToken>;
  /** Trades a refresh token for a new token; fails on an error reply or a reply without a token. */
  refresh(provider: string, refreshToken: string): Promise<OAuthToken>;
}

/** The part of the host's RPC client the sign-in needs. */
export interface SubscriptionClient {
  addSubscription(key: [string, unknown], callbacks: { onData: (data: unknown) => void }): () => void;
}

const issuedNow = () => Date.now() / 1000;

function withIssuedAt(value: unknown): OAuthToken {
  const members = typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
  return { ...members, issued_at: issuedNow() };
}

export function createOAuthHooks(args: { authBase: string; rpc: SubscriptionClient; fetch: HttpFetch }): OAuthHooks {
  return {
    authorize: (provider, signal) =>
      new Promise((resolve, reject) => {
        if (signal?.aborted) return reject(signal.reason);
        let stop = () => {};
        const abort = () => {
          stop();
          reject(signal!.reason);
        };
        signal?.addEventListener("abort", abort, { once: true });
        // The host ends the subscription after its one item.
        stop = args.rpc.addSubscription(["oauth.authorize", `${args.authBase}/${provider}/login`], {
          onData: (value) => {
            signal?.removeEventListener("abort", abort);
            resolve(withIssuedAt(value));
          },
        });
      }),
    refresh: async (provider, refreshToken) => {
      const response = await args.fetch(`${args.authBase}/${provider}/refresh`, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({ refreshToken }),
      });
      // An error reply must not pass for a token.
      if (!response.ok) throw new Error(`Failed to refresh ${provider} token: status ${response.status}`);
      const reply: unknown = await response.json();
      if (typeof reply !== "object" || reply === null || typeof (reply as { access_token?: unknown }).access_token !== "string") {
        throw new Error(`Failed to refresh ${provider} token: the reply holds no access token`);
      }
      return withIssuedAt(reply);
    },
  };
}
