// Twitch's Helix API over the page's own fetch. A 401 is answered by one refresh of the
// credential (shared by every request of that account that meets it) and one more try; a reply
// outside 2xx fails the call with Helix's message.
import { createRestClient, type Credential } from "@kestrolune/engine";
import { serviceUrl } from "@kestrolune/bridge";
import { clientId as defaultClientId, helixRoot } from "./endpoints";

export interface HelixClient {
  /**
   * Calls a route ("GET /users"). A URLSearchParams body becomes the query; any other body is
   * sent as it is. Answers the parsed reply, or undefined for 204.
   */
  call(route: string, credential: Credential, init?: RequestInit): Promise<unknown>;
}

export interface HelixClientOptions {
  refresh: (id: string) => Promise<Credential>;
  fetch?: typeof globalThis.fetch;
  clientId?: string;
}

/** Helix's `message` for an error reply, else its status. */
export function helixError(status: number, body: unknown): Error {
  const message = (body as { message?: unknown } | null | undefined)?.message;
  return new Error(typeof message === "string" && message !== "" ? message : `Twitch replied with status ${status}`);
}

export function createHelixClient(options: HelixClientOptions): HelixClient {
  const send = (address: string, init: RequestInit, accessToken: string) =>
    (options.fetch ?? globalThis.fetch)(serviceUrl(address), {
      ...init,
      headers: {
        "content-type": "application/json",
        "Client-Id": options.clientId ?? defaultClientId,
        Authorization: `Bearer ${accessToken}`,
      },
    });

  const rest = createRestClient<Credential, unknown>({
    root: helixRoot,
    fetch: async (credential, address, init) => {
      let target = address;
      let request = init;
      if (init.body instanceof URLSearchParams) {
        target = `${address}?${init.body.toString()}`;
        request = { ...init, body: undefined };
      }
      let response = await send(target, request, credential.token.access_token);
      if (response.status === 401) {
        const fresh = await options.refresh(credential.id);
        response = await send(target, request, fresh.token.access_token);
      }
      if (response.status === 204) return undefined;
      const text = await response.text();
      let body: unknown;
      let parsed = true;
      try {
        body = JSON.parse(text);
      } catch {
        parsed = false;
      }
      if (!response.ok) throw helixError(response.status, body);
      if (!parsed) throw new Error(`Twitch's reply is not JSON (status ${response.status})`);
      return body;
    },
  });
  return { call: (route, credential, init) => rest.call(route, credential, init) };
}
