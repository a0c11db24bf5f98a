import type { ApiClient, Credential } from "./apiClient";

/** A credential stays in use until five hours after its expiry. */
const staleAfterExpiryMs = 5 * 60 * 60 * 1000;

export async function getCredentials(api: ApiClient): Promise<Credential[]> {
  const reply = await api.getCredentials();
  if (reply.status !== 200) throw new Error("Failed to get credentials");
  return reply.body;
}

export async function refreshCredential(api: ApiClient, provider: string, id: string): Promise<Credential> {
  const reply = await api.refreshCredential({ params: { providerId: provider, providerUserId: id } });
  if (reply.status !== 200) throw new Error(`Failed to refresh credential ${provider}:${id}`);
  return reply.body;
}

/** The account's credential for the provider and id, refreshed when stale; null when there is none. */
export async function getCredential(
  api: ApiClient,
  provider: string,
  id: string,
  now: () => number = Date.now,
): Promise<Credential | null> {
  const credential = (await getCredentials(api)).find((candidate) => candidate.provider === provider && candidate.id === id);
  if (credential === undefined) return null;
  const expiry = credential.token.issuedAt + credential.token.expires_in * 1000;
  if (expiry > now() - staleAfterExpiryMs) return credential;
  return refreshCredential(api, provider, credential.id);
}
