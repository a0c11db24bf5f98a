import { describe, expect, it } from "vitest";
import type { Credential } from "@kestrolune/engine";
import { createSharedRefresh } from "../../src/shared/sharedRefresh";
import { createHelixClient } from "../../src/twitch/helixClient";

const credential = (token: string): Credential => ({
  provider: "twitch",
  id: "7",
  displayName: "seven",
  token: { access_token: token, expires_in: 3600, token_type: "bearer", issuedAt: Date.now() },
});

interface Sent {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
}

/** A fetch that answers from a function of the request, recording each; and a counted refresh. */
function harness(answer: (sent: Sent) => { status: number; body?: unknown }) {
  const sent: Sent[] = [];
  let refreshes = 0;
  const fetch = (async (url: string, init: RequestInit) => {
    const entry = { url, method: String(init.method), headers: init.headers as Record<string, string>, body: init.body };
    sent.push(entry);
    const { status, body } = answer(entry);
    return new Response(status === 204 ? null : JSON.stringify(body ?? {}), { status });
  }) as typeof globalThis.fetch;
  const refresh = createSharedRefresh(
    {
      refreshCredential: async () => {
        refreshes++;
        await new Promise((resolve) => setTimeout(resolve, 20));
        return credential("fresh");
      },
    },
    "twitch",
  );
  const client = createHelixClient({ refresh, fetch, clientId: "c".repeat(30) });
  return { client, sent, refreshes: () => refreshes };
}

describe("the Helix client", () => {
  it("sends the client id, the bearer token and a JSON content type; search parameters become the query", async () => {
    const h = harness(() => ({ status: 200, body: { data: [] } }));
    await h.client.call("GET /users", credential("t"), {
      body: new URLSearchParams([
        ["login", "a b"],
        ["id", "1"],
      ]),
    });
    await h.client.call("PATCH /chat/settings", credential("t"), { body: '{"slow_mode":false}' });
    expect(h.sent.map((s) => [s.method, s.url, s.body])).toEqual([
      ["GET", "https://api.twitch.tv/helix/users?login=a+b&id=1", undefined],
      ["PATCH", "https://api.twitch.tv/helix/chat/settings", '{"slow_mode":false}'],
    ]);
    expect(h.sent[0].headers).toEqual({ "content-type": "application/json", "Client-Id": "c".repeat(30), Authorization: "Bearer t" });
  });

  it("answers undefined for 204", async () => {
    const h = harness(() => ({ status: 204 }));
    expect(await h.client.call("POST /chat/announcements", credential("t"))).toBeUndefined();
  });

  it("shares one refresh among concurrent 401s and repeats each request once with the fresh token", async () => {
    const h = harness((s) =>
      s.headers.Authorization === "Bearer fresh"
        ? { status: 200, body: { ok: 1 } }
        : { status: 401, body: { message: "Invalid OAuth token" } },
    );
    const results = await Promise.all([1, 2, 3].map(() => h.client.call("GET /users", credential("old"))));
    expect(results).toEqual([{ ok: 1 }, { ok: 1 }, { ok: 1 }]);
    expect(h.refreshes()).toBe(1);
    expect(h.sent).toHaveLength(6);
    // A later 401 starts a new refresh.
    await h.client.call("GET /users", credential("old"));
    expect(h.refreshes()).toBe(2);
  });

  it.each([
    [
      "Helix's message",
      403,
      { error: "Forbidden", status: 403, message: "Missing scope: moderator:read:chatters" },
      "Missing scope: moderator:read:chatters",
    ],
    ["the status without a message", 500, {}, "Twitch replied with status 500"],
    ["a second 401", 401, { message: "Invalid OAuth token" }, "Invalid OAuth token"],
  ])("rejects an error reply with %s", async (_, status, body, message) => {
    const h = harness(() => ({ status, body }));
    await expect(h.client.call("GET /moderation/moderators", credential("t"))).rejects.toThrow(message);
  });
});
