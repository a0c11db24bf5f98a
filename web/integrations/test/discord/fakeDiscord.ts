// A core whose fetch answers from a route table and whose web service holds given credentials,
// recording what the Discord package sends.
import { Core, type ApiClient, type Credential } from "@kestrolune/engine";

export interface SentRequest {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: string;
}

export type Answer = { status: number; body?: unknown; text?: string };

export function credential(id: string, accessToken: string): Credential {
  return {
    provider: "discord",
    id,
    displayName: `user ${id}`,
    token: { access_token: accessToken, expires_in: 3600, token_type: "Bearer", issuedAt: Date.now() },
  };
}

export function fakeDiscordCore(answer: (request: SentRequest) => Answer | Promise<Answer>, credentials: Credential[] = []) {
  const sent: SentRequest[] = [];
  const refreshes: string[] = [];
  let refreshedToken = "fresh";
  const api: ApiClient = {
    getCredentials: async () => ({ status: 200, body: credentials, headers: {} }),
    refreshCredential: async ({ params }) => {
      refreshes.push(`${params.providerId}:${params.providerUserId}`);
      const found = credentials.find((c) => c.id === params.providerUserId);
      return found
        ? { status: 200, body: credential(found.id, refreshedToken), headers: {} }
        : { status: 500, body: null as never, headers: {} };
    },
    getUser: async () => ({ status: 200, body: null, headers: {} }),
  };
  const fetch = async (input: RequestInfo | URL, init?: RequestInit): Promise<Response> => {
    const request = new Request(input, init);
    const headers: Record<string, string> = {};
    for (const [name, value] of Object.entries((init?.headers ?? {}) as Record<string, string>)) headers[name.toLowerCase()] = value;
    const entry = { method: request.method, url: request.url, headers, body: await request.text() };
    sent.push(entry);
    const reply = await answer(entry);
    const text = reply.text ?? (reply.body === undefined ? "" : JSON.stringify(reply.body));
    return new Response(reply.status === 204 ? null : text, { status: reply.status });
  };
  const core = new Core({ fetch: fetch as typeof globalThis.fetch, api });
  return { core, sent, refreshes, setRefreshedToken: (token: string) => (refreshedToken = token) };
}
