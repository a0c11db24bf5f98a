// Discord's REST API. A reply outside 2xx fails the call with Discord's own message; an
// account's call that Discord refuses with 401, or that cannot be sent or read, is tried once
// more with a credential the web service has just refreshed.
import { createRestClient, type Core, type RestClient } from "@kestrolune/engine";
import { serviceUrl } from "@kestrolune/bridge";
import { discordApiRoot } from "./endpoints";
import type { DiscordAuth } from "./records";

export type DiscordApi = RestClient<DiscordAuth, unknown>;

interface Reply {
  status: number;
  body: unknown;
}

type Fetch = (address: string, init: RequestInit) => Promise<Response>;

async function send(fetch: Fetch, address: string, init: RequestInit, authorization: string): Promise<Reply> {
  const response = await fetch(serviceUrl(address), {
    ...init,
    headers: { ...(init.headers as Record<string, string> | undefined), "Content-Type": "application/json", Authorization: authorization },
  });
  const text = await response.text();
  try {
    return { status: response.status, body: JSON.parse(text) as unknown };
  } catch {
    throw new Error(`Discord's reply is not JSON (status ${response.status})`);
  }
}

/** The reply's body when its status is 2xx; otherwise Discord's message, else the status. */
export function replyBody(reply: Reply): unknown {
  if (reply.status >= 200 && reply.status < 300) return reply.body;
  const message = (reply.body as { message?: unknown } | null)?.message;
  throw new Error(typeof message === "string" && message !== "" ? message : `Discord replied with status ${reply.status}`);
}

export function createDiscordApi(core: Pick<Core, "fetch" | "refreshCredential">): DiscordApi {
  const fetch: Fetch = (address, init) => core.fetch(address, init);
  return createRestClient<DiscordAuth, unknown>({
    root: discordApiRoot,
    fetch: async (auth, address, init) => {
      if (auth.type === "bot") return replyBody(await send(fetch, address, init, `Bot ${auth.token}`));
      let reply: Reply | undefined;
      try {
        reply = await send(fetch, address, init, `Bearer ${auth.cred.token.access_token}`);
      } catch {
        reply = undefined;
      }
      if (reply === undefined || reply.status === 401) {
        // The fresh credential serves this repeat only; the account keeps the one it was loaded with.
        const fresh = await core.refreshCredential("discord", auth.cred.id);
        reply = await send(fetch, address, init, `Bearer ${fresh.token.access_token}`);
      }
      return replyBody(reply);
    },
  });
}
