import type { ApiClient, ApiReply, Credential, WebServiceUser } from "./apiClient";
import type { AuthToken } from "./authToken";

/** The options of one cached query: what the page's query cache (`createQuery`) takes. */
export interface ApiQueryOptions<T> {
  queryKey: readonly unknown[];
  queryFn: () => Promise<ApiReply<T>>;
}

/** The contract's operations as cached queries; `getUser` is cached under ["getUser"]. */
export interface ApiQueryClient {
  getCredentials(): ApiQueryOptions<Credential[]>;
  getUser(): ApiQueryOptions<WebServiceUser | null>;
  refreshCredential(args: { params: { providerId: string; providerUserId: string } }): { mutationFn: () => Promise<ApiReply<Credential>> };
}

export function createApiQueryClient(api: ApiClient): ApiQueryClient {
  return {
    getCredentials: () => ({ queryKey: ["getCredentials"], queryFn: () => api.getCredentials() }),
    getUser: () => ({ queryKey: ["getUser"], queryFn: () => api.getUser() }),
    refreshCredential: (args) => ({ mutationFn: () => api.refreshCredential(args) }),
  };
}

/** Forgets the token and every cached reply, so the user above all is asked again. */
export function logOut(token: AuthToken, queryCache: { clear(): void }): void {
  token.set(null);
  queryCache.clear();
}
