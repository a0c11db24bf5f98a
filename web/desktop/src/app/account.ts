import type { ApiQueryOptions, ApiReply, WebServiceUser } from "@kestrolune/engine";

/** The signed-in user a "getUser" reply carries, or null for a refusal, an error or no user. */
export function userOf(reply: ApiReply<WebServiceUser | null> | undefined): WebServiceUser | null {
  if (!reply || reply.status < 200 || reply.status >= 300) return null;
  const body = reply.body as Partial<WebServiceUser> | null;
  return body && typeof body.email === "string" ? (body as WebServiceUser) : null;
}

interface QueryCache {
  invalidateQueries(): Promise<void>;
  fetchQuery<T>(options: ApiQueryOptions<T>): Promise<ApiReply<T>>;
}

/**
 * Refreshes every cached reply with the new token and settles only once the web service knows
 * the user: a refresh alone succeeds even when the user query failed.
 */
export async function confirmSignIn(cache: QueryCache, getUser: ApiQueryOptions<WebServiceUser | null>): Promise<WebServiceUser> {
  await cache.invalidateQueries();
  const user = userOf(await cache.fetchQuery(getUser));
  if (user === null) throw new Error("The web service did not return a user");
  return user;
}
