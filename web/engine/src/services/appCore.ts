import { Core } from "../package/core";
import { createApiClient, type HttpFetch } from "./apiClient";
import { authToken, type AuthToken } from "./authToken";
import { createOAuthHooks, type SubscriptionClient } from "./oauth";
import { webServiceAddresses, webServiceUrl } from "./webService";

/**
 * The desktop application's core. The application hands in the host's fetch adapter and RPC
 * client, so the engine itself depends on neither.
 */
export function createAppCore(args: { fetch: HttpFetch; rpc: SubscriptionClient; baseUrl?: string; token?: AuthToken }): Core {
  const addresses = webServiceAddresses(args.baseUrl ?? webServiceUrl);
  const token = args.token ?? authToken;
  return new Core({
    fetch: args.fetch as typeof fetch,
    oauth: createOAuthHooks({ authBase: addresses.auth, rpc: args.rpc, fetch: args.fetch }),
    // Messages name the address the build was made with, also where a test build replaced it.
    api: createApiClient({ apiBase: addresses.api, serviceUrl: webServiceUrl, fetch: args.fetch, token: () => token.get() }),
  });
}
