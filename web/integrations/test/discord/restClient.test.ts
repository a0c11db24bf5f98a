import { describe, expect, it } from "vitest";
import { createDiscordApi } from "../../src/discord/restClient";
import { credential, fakeDiscordCore, type Answer } from "./fakeDiscord";

const bot = { type: "bot", token: "bot-token" } as const;
const account = { type: "cred", cred: credential("42", "old") } as const;

describe("Discord REST calls", () => {
  it("send the route to the v10 root with the auth header and a JSON content type", async () => {
    const fake = fakeDiscordCore(() => ({ status: 200, body: { id: "1" } }));
    const api = createDiscordApi(fake.core);
    expect(await api.call("GET /users/@me", bot)).toEqual({ id: "1" });
    await api.call("POST /channels/5/messages", account, { body: "{}" });
    expect(fake.sent.map((r) => [r.method, r.url, r.headers.authorization, r.headers["content-type"], r.body])).toEqual([
      ["GET", "https://discord.com/api/v10/users/@me", "Bot bot-token", "application/json", ""],
      ["POST", "https://discord.com/api/v10/channels/5/messages", "Bearer old", "application/json", "{}"],
    ]);
  });

  it.each<[string, Answer, string]>([
    [
      "an error reply with Discord's message",
      { status: 403, body: { message: "Missing Permissions", code: 50013 } },
      "Missing Permissions",
    ],
    ["an error reply without a message", { status: 500, text: "{}" }, "Discord replied with status 500"],
    ["a reply that is not JSON", { status: 200, text: "<html>" }, "Discord's reply is not JSON (status 200)"],
  ])("fail a bot's call on %s, without the token in the text", async (_, answer, message) => {
    const fake = fakeDiscordCore(() => answer);
    const failure = createDiscordApi(fake.core).call("POST /channels/5/messages", bot);
    await expect(failure).rejects.toThrow(message);
    await expect(failure).rejects.not.toThrow(/bot-token/);
  });

  it("fail a bot's call whose request cannot be sent", async () => {
    const fake = fakeDiscordCore(() => Promise.reject(new TypeError("connection refused")));
    await expect(createDiscordApi(fake.core).call("GET /users/@me", bot)).rejects.toThrow("connection refused");
  });

  it("refresh an account's credential once on 401 and repeat the call with it, each concurrent call on its own", async () => {
    const fake = fakeDiscordCore(
      (r) =>
        r.headers.authorization === "Bearer fresh"
          ? { status: 200, body: { ok: true } }
          : { status: 401, body: { message: "401: Unauthorized" } },
      [account.cred],
    );
    const api = createDiscordApi(fake.core);
    const results = await Promise.all([1, 2, 3].map(() => api.call("GET /users/@me", account)));
    expect(results).toEqual([{ ok: true }, { ok: true }, { ok: true }]);
    expect(fake.refreshes).toEqual(["discord:42", "discord:42", "discord:42"]);
    expect(fake.sent.filter((r) => r.headers.authorization === "Bearer fresh")).toHaveLength(3);
  });

  it("refresh an account's credential when the reply cannot be read, and fail when the repeat is refused too", async () => {
    let first = true;
    const fake = fakeDiscordCore(() => {
      if (first) {
        first = false;
        return { status: 502, text: "bad gateway" };
      }
      return { status: 401, body: { message: "401: Unauthorized" } };
    }, [account.cred]);
    await expect(createDiscordApi(fake.core).call("GET /users/@me", account)).rejects.toThrow("401: Unauthorized");
    expect(fake.refreshes).toHaveLength(1);
    expect(fake.sent).toHaveLength(2);
  });

  it("fail with the web service's error when the credential cannot be refreshed", async () => {
    const fake = fakeDiscordCore(() => ({ status: 401, body: { message: "401: Unauthorized" } }));
    await expect(createDiscordApi(fake.core).call("GET /users/@me", account)).rejects.toThrow("Failed to refresh credential discord:42");
  });

  it("do not refresh on other error statuses", async () => {
    const fake = fakeDiscordCore(() => ({ status: 404, body: { message: "Unknown User" } }), [account.cred]);
    await expect(createDiscordApi(fake.core).call("GET /users/1", account)).rejects.toThrow("Unknown User");
    expect(fake.refreshes).toEqual([]);
  });
});
