import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { z } from "zod";
import {
  authTokenKey,
  createApiClient,
  createAppCore,
  createApiQueryClient,
  createAuthToken,
  logOut,
  createOAuthHooks,
  createPathClient,
  createRestClient,
  webServiceUrl,
  WebServiceUnreachable,
  type Credential,
  type HttpFetch,
} from "../src";

const NOW = Date.UTC(2026, 0, 10, 12);
const HOUR = 60 * 60 * 1000;

interface Sent {
  address: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
}

/** A stand-in for the web service: answers by "METHOD path" and records every request. */
function fakeWebService(replies: Record<string, { status?: number; body: unknown } | undefined>) {
  const sent: Sent[] = [];
  const fetch: HttpFetch = async (address, init) => {
    const headers = Object.fromEntries(new Headers(init.headers).entries());
    sent.push({ address, method: init.method ?? "GET", headers, body: init.body });
    const path = address.replace(/^https:\/\/svc\.test/, "");
    const reply = replies[`${init.method} ${path}`];
    if (reply === undefined) return new Response("not found", { status: 404 });
    const text = typeof reply.body === "string" ? reply.body : JSON.stringify(reply.body);
    return new Response(text, { status: reply.status ?? 200, headers: { "Content-Type": "application/json" } });
  };
  return { fetch, sent };
}

function credential(provider: string, id: string, expiresAt: number): Credential {
  const issuedAt = expiresAt - 3600 * 1000;
  return { provider, id, displayName: id, token: { access_token: `at-${id}`, expires_in: 3600, token_type: "bearer", issuedAt } };
}

function apiOver(service: ReturnType<typeof fakeWebService>, token: () => string | null = () => "tok") {
  return createApiClient({ apiBase: "https://svc.test/api", serviceUrl: "https://svc.test", fetch: service.fetch, token });
}

/** A local storage stand-in for the token. */
const store = new Map<string, string>();
beforeEach(() => {
  store.clear();
  vi.stubGlobal("localStorage", {
    getItem: (key: string) => store.get(key) ?? null,
    setItem: (key: string, value: string) => void store.set(key, value),
    removeItem: (key: string) => void store.delete(key),
  });
  vi.useFakeTimers({ toFake: ["Date"], now: NOW });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("credentials", () => {
  const table = [
    ["expired 4 hours ago", false, NOW - 4 * HOUR],
    ["expired 6 hours ago", true, NOW - 6 * HOUR],
    ["expiring in an hour", false, NOW + HOUR],
  ] as const;

  it.each(table)("a credential %s is refreshed: %s", async (_, refreshed, expiresAt) => {
    const stored = credential("twitch", "123", expiresAt);
    const fresh = credential("twitch", "123", NOW + 4 * HOUR);
    const service = fakeWebService({
      "GET /api/credentials": { body: [credential("discord", "123", NOW), stored] },
      "POST /api/credentials/twitch/123/refresh": { body: fresh },
    });
    const core = createAppCore({ fetch: service.fetch, rpc: { addSubscription: () => () => {} }, baseUrl: "https://svc.test" });
    expect(await core.getCredential("twitch", "123")).toEqual(refreshed ? fresh : stored);
    expect(service.sent.map((s) => `${s.method} ${s.address}`)).toEqual([
      "GET https://svc.test/api/credentials",
      ...(refreshed ? ["POST https://svc.test/api/credentials/twitch/123/refresh"] : []),
    ]);
  });

  it("gives null for an account the user does not hold, without a refresh", async () => {
    const service = fakeWebService({ "GET /api/credentials": { body: [credential("twitch", "1", NOW - 10 * HOUR)] } });
    const core = createAppCore({ fetch: service.fetch, rpc: { addSubscription: () => () => {} }, baseUrl: "https://svc.test" });
    expect(await core.getCredential("twitch", "2")).toBeNull();
    expect(service.sent).toHaveLength(1);
  });

  it.each([
    [
      "a refused credential list",
      "getCredentials",
      { "GET /api/credentials": { status: 401, body: { error: "no" } } },
      "Failed to get credentials",
    ],
    [
      "a failed refresh",
      "refreshCredential",
      { "POST /api/credentials/twitch/123/refresh": { status: 500, body: null } },
      "Failed to refresh credential twitch:123",
    ],
    ["a reply that is not JSON", "getCredentials", { "GET /api/credentials": { body: "<html>" } }, /JSON/],
  ] as const)("fails on %s", async (_, operation, replies, message) => {
    const service = fakeWebService(replies);
    const core = createAppCore({ fetch: service.fetch, rpc: { addSubscription: () => () => {} }, baseUrl: "https://svc.test" });
    const call = operation === "getCredentials" ? core.getCredentials() : core.refreshCredential("twitch", "123");
    await expect(call).rejects.toThrow(message);
  });
});

describe("web service requests", () => {
  it("that get no reply fail in plain words naming the build's address, with the transport's text kept aside", async () => {
    // nativeFetch rejects with the host's text; the page's own fetch with a TypeError.
    for (const failure of [
      "error sending request for url (https://svc.test/api/credentials): Could not resolve host: svc.test",
      new TypeError("Load failed"),
    ]) {
      const unreachable: HttpFetch = () => Promise.reject(failure);
      const core = createAppCore({ fetch: unreachable, rpc: { addSubscription: () => () => {} }, baseUrl: "https://svc.test" });
      const error: unknown = await core.getCredentials().catch((e: unknown) => e);
      expect(error).toBeInstanceOf(WebServiceUnreachable);
      const { message, baseUrl, detail, cause } = error as WebServiceUnreachable;
      expect(message).toBe(`The application's web service at ${webServiceUrl} cannot be reached`);
      expect(baseUrl).toBe(webServiceUrl);
      expect(detail).toBe(failure instanceof Error ? failure.message : failure);
      expect(cause).toBe(failure);
    }
  });

  it("carry the token only while one is set, read afresh for every request", async () => {
    const token = createAuthToken();
    const service = fakeWebService({ "GET /api/user": { body: null } });
    const api = apiOver(service, () => token.get());
    await api.getUser();
    token.set("secret");
    await api.getUser();
    expect(service.sent.map((s) => s.headers.authorization)).toEqual([undefined, "Bearer secret"]);
    expect(store.get(authTokenKey)).toBe('"secret"');
  });

  it("log-out forgets the token and the cached user, which is then asked again", async () => {
    const token = createAuthToken();
    token.set("abc");
    const service = fakeWebService({ "GET /api/user": { body: { id: "u", email: "u@x" } } });
    const queries = createApiQueryClient(apiOver(service, () => token.get()));
    const cache = new Map<string, unknown>();
    const ask = async () => {
      const { queryKey, queryFn } = queries.getUser();
      const key = JSON.stringify(queryKey);
      if (!cache.has(key)) cache.set(key, await queryFn());
      return cache.get(key);
    };
    await ask();
    await ask();
    logOut(token, cache);
    await ask();
    expect(store.has(authTokenKey)).toBe(false);
    expect(service.sent.map((s) => s.headers.authorization)).toEqual(["Bearer abc", undefined]);
    expect(queries.getUser().queryKey).toEqual(["getUser"]);
  });

  it("keeps the token across a restart and forgets it when cleared", () => {
    createAuthToken().set("abc");
    const restarted = createAuthToken();
    expect(restarted.get()).toBe("abc");
    restarted.set("");
    expect(store.has(authTokenKey)).toBe(false);
    expect(createAuthToken().get()).toBeNull();
  });

  it("fill path parameters unescaped and answer status, body and headers", async () => {
    const service = fakeWebService({ "POST /api/credentials/a b/refresh": { status: 202, body: { ok: 1 } } });
    const reply = await apiOver(service).refreshCredential({ params: { providerId: "a b", providerUserId: "" } });
    expect(service.sent[0]!.address).toBe("https://svc.test/api/credentials/a b/refresh");
    expect(service.sent[0]!.body).toBeUndefined();
    expect(reply).toMatchObject({ status: 202, body: { ok: 1 }, headers: { "content-type": "application/json" } });
  });
});

describe("sign-in hooks", () => {
  it("authorize starts the host's sign-in and resolves with its first item", async () => {
    const started: unknown[] = [];
    const hooks = createOAuthHooks({
      authBase: "https://svc.test/auth",
      fetch: fakeWebService({}).fetch,
      rpc: {
        addSubscription: (key, callbacks) => {
          started.push(key);
          queueMicrotask(() => callbacks.onData({ access_token: "a", scope: "x" }));
          return () => {};
        },
      },
    });
    expect(await hooks.authorize("streamlabs")).toEqual({ access_token: "a", scope: "x", issued_at: NOW / 1000 });
    expect(started).toEqual([["oauth.authorize", "https://svc.test/auth/streamlabs/login"]]);
  });

  it("an abort ends the host's sign-in and rejects; one after the item, or before the start, asks the host nothing", async () => {
    const stopped: string[] = [];
    let deliver: ((value: unknown) => void) | undefined;
    const hooks = createOAuthHooks({
      authBase: "https://svc.test/auth",
      fetch: fakeWebService({}).fetch,
      rpc: {
        addSubscription: (key, callbacks) => {
          deliver = callbacks.onData;
          return () => stopped.push(String(key[1]));
        },
      },
    });
    const waiting = new AbortController();
    const pending = hooks.authorize("streamlabs", waiting.signal);
    waiting.abort(new Error("no service"));
    await expect(pending).rejects.toThrow("no service");
    expect(stopped).toEqual(["https://svc.test/auth/streamlabs/login"]);

    const answered = new AbortController();
    const signedIn = hooks.authorize("twitch", answered.signal);
    deliver!({ access_token: "a" });
    answered.abort();
    expect(await signedIn).toMatchObject({ access_token: "a" });

    deliver = undefined;
    await expect(hooks.authorize("discord", AbortSignal.abort(new Error("gone")))).rejects.toThrow("gone");
    expect({ stopped, started: deliver !== undefined }).toEqual({ stopped: ["https://svc.test/auth/streamlabs/login"], started: false });
  });

  it("refresh posts the refresh token and resolves with the new token", async () => {
    const service = fakeWebService({ "POST /auth/twitch/refresh": { body: { access_token: "new", expires_in: 10 } } });
    const hooks = createOAuthHooks({ authBase: "https://svc.test/auth", fetch: service.fetch, rpc: { addSubscription: () => () => {} } });
    expect(await hooks.refresh("twitch", "r1")).toEqual({ access_token: "new", expires_in: 10, issued_at: NOW / 1000 });
    expect(service.sent[0]).toMatchObject({ headers: { "content-type": "application/json" }, body: '{"refreshToken":"r1"}' });
  });

  it.each([
    ["an error status", { status: 400, body: { access_token: "stale", error: "invalid_grant" } }],
    ["a reply without an access token", { status: 200, body: { error: "invalid_grant" } }],
  ])("refresh rejects %s", async (_, reply) => {
    const service = fakeWebService({ "POST /auth/twitch/refresh": reply });
    const hooks = createOAuthHooks({ authBase: "https://svc.test/auth", fetch: service.fetch, rpc: { addSubscription: () => () => {} } });
    await expect(hooks.refresh("twitch", "r1")).rejects.toThrow(/Failed to refresh twitch token/);
  });
});

describe("REST helpers", () => {
  it("a REST client calls its fetch with the root, the route's path and its method", async () => {
    const calls: unknown[] = [];
    const client = createRestClient({
      root: "https://r.test",
      fetch: async (auth: string, address, init) => calls.push([auth, address, init]),
    });
    await client.call("GET /chat/color", "me", { headers: { a: "b" } });
    expect(calls).toEqual([["me", "https://r.test/chat/color", { method: "GET", headers: { a: "b" } }]]);
  });

  it("a path client extends its path and checks replies against the shape", async () => {
    const calls: unknown[] = [];
    const base = createPathClient({
      path: "https://p.test/v1",
      fetch: async (address, init) => (calls.push([address, init.method]), { name: "x" }),
    });
    const user = base.extend("/user");
    expect(user.path).toBe("https://p.test/v1/user");
    expect(await user.get(z.object({ name: z.string() }))).toEqual({ name: "x" });
    await user.post(z.unknown(), { method: "PUT" });
    expect(calls).toEqual([
      ["https://p.test/v1/user", "GET"],
      ["https://p.test/v1/user", "PUT"],
    ]);
    await expect(user.get(z.object({ id: z.number() }))).rejects.toThrow();
  });
});

it("the engine imports nothing from the host bridge", () => {
  const files = (dir: string): string[] =>
    readdirSync(dir).flatMap((name) => (statSync(join(dir, name)).isDirectory() ? files(join(dir, name)) : [join(dir, name)]));
  const offenders = files(join(__dirname, "..", "src")).filter((file) => /from\s+["'][^"']*bridge/.test(readFileSync(file, "utf8")));
  expect(offenders).toEqual([]);
});
