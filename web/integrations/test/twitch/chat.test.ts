import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ReactiveMap } from "@solid-primitives/map";
import type { Credential } from "@kestrolune/engine";
import { createSharedRefresh } from "../../src/shared/sharedRefresh";
import { setTestEndpoints } from "@kestrolune/bridge";
import { createTwitchChat } from "../../src/twitch/chat";
import { oneLine } from "../../src/twitch/chatText";
import { checkSilence, watchLiveness } from "../../src/twitch/chatLiveness";
import type { TwitchAccount } from "../../src/twitch/records";
import { startTwitch, twitchEndpoints, type TwitchStandin } from "../../../../e2e/standins/twitch";

// The page's socket opener takes the global WebSocket; in this process that is Node's client.
await vi.hoisted(async () => {
  const ws = await import("ws");
  (globalThis as { WebSocket?: unknown }).WebSocket = ws.WebSocket;
});
vi.setConfig({ testTimeout: 30_000 });
const waitFor = (check: () => boolean) => vi.waitUntil(check, { timeout: 20_000, interval: 10 });

const me = { id: "7", login: "seven", display_name: "Seven" };
let twitch: TwitchStandin;
let webServiceToken: string;
let refreshes: number;

function credential(): Credential {
  return {
    provider: "twitch",
    id: "7",
    displayName: "Seven",
    token: { access_token: webServiceToken, expires_in: 3600, token_type: "bearer", issuedAt: Date.now() },
  };
}
const account: TwitchAccount = {
  data: me,
  credential: {
    provider: "twitch",
    id: "7",
    displayName: "Seven",
    token: { access_token: "first", expires_in: 3600, token_type: "bearer", issuedAt: 0 },
  },
};

/** Short waits, in the policy's proportions, so the tests see several attempts. */
const backoff = { firstMs: 100, factor: 1.5, maxMs: 3_000 };

function makeChat() {
  const core = { getCredential: async () => credential() };
  const refresh = createSharedRefresh(
    {
      refreshCredential: async () => {
        refreshes++;
        webServiceToken = `rotated-${refreshes}`;
        return credential();
      },
    },
    "twitch",
  );
  return createTwitchChat({ core, refresh, backoff });
}

beforeEach(async () => {
  twitch = await startTwitch();
  setTestEndpoints(twitchEndpoints(twitch));
  webServiceToken = "first";
  refreshes = 0;
});
afterEach(async () => {
  await twitch.close();
  setTestEndpoints(undefined);
});

const passLines = () => twitch.chat.connections.flatMap((c) => c.lines.filter((l) => l.startsWith("PASS")));

describe("a chat client", () => {
  it("logs in with the token the web service holds at each connect", async () => {
    twitch.tokens.set("first", me);
    const chat = makeChat();
    await chat.connectClient(account);
    expect(chat.clients.get("7")?.status).toBe("connected");
    twitch.tokens.set("second", me);
    webServiceToken = "second";
    twitch.chat.dropAll();
    await waitFor(() => passLines().length === 2 && chat.clients.get("7")?.status === "connected");
    expect(passLines()).toEqual(["PASS oauth:first", "PASS oauth:second"]);
    await chat.disconnectClient(account);
  });

  it("refreshes once and logs in again after a refused login; a second refusal leaves it disconnected", async () => {
    twitch.tokens.set("rotated-1", me);
    const chat = makeChat();
    await chat.connectClient(account);
    expect(refreshes).toBe(1);
    expect(passLines()).toEqual(["PASS oauth:first", "PASS oauth:rotated-1"]);
    await chat.disconnectClient(account);

    twitch.tokens.clear();
    await expect(chat.connectClient(account)).rejects.toThrow(/Login authentication failed/);
    expect(refreshes).toBe(2);
    expect(chat.clients.get("7")?.status).toBe("disconnected");
    await chat.disconnectClient(account);
  });

  it("after a refusal answered with RECONNECT, logs in with a refreshed token, and reopens by itself after a normal close", async () => {
    twitch.tokens.set("rotated-1", me);
    twitch.chat.reconnectOnRefusal = true;
    const chat = makeChat();
    await chat.connectClient(account);
    expect(refreshes).toBe(1);
    const loggedIn = twitch.chat.connections.at(-1)!;
    expect(passLines()).toEqual(["PASS oauth:first", "PASS oauth:rotated-1"]);
    const closedAt = performance.now();
    twitch.chat.closeNormally(loggedIn);
    await waitFor(() => twitch.chat.connections.length === 3 && chat.clients.get("7")?.status === "connected");
    // A session that ends soon after its login starts no waits afresh: the next one is longer.
    expect(twitch.chat.connections[2]!.openedAt - closedAt).toBeGreaterThanOrEqual(backoff.firstMs * backoff.factor - 10);
    expect(refreshes).toBe(1);
    await chat.disconnectClient(account);
  });

  it("against a server that welcomes and then refuses every login, waits longer each time and refreshes once", async () => {
    twitch.tokens.set("first", me);
    twitch.acceptToken = (token) => (token.startsWith("rotated-") ? me : undefined);
    twitch.chat.refuseEveryLogin = true;
    const chat = makeChat();
    void chat.connectClient(account).catch(() => undefined);
    await waitFor(() => twitch.chat.connections.length === 6);
    const opened = twitch.chat.connections.map((c) => c.openedAt);
    const gaps = opened.slice(1).map((at, i) => at - opened[i]!);
    // 100, 150, 225, 337, 506 ms, each after the refusal of the attempt before.
    for (const [i, gap] of gaps.entries()) expect(gap).toBeGreaterThanOrEqual(backoff.firstMs * backoff.factor ** i - 10);
    expect(refreshes).toBe(1);
    twitch.chat.refuseEveryLogin = false;
    await waitFor(() => chat.clients.get("7")?.status === "connected");
    await chat.disconnectClient(account);
  });

  it("joins each needed channel once and leaves it when no node needs it any more", async () => {
    twitch.tokens.set("first", me);
    const chat = makeChat();
    await chat.connectClient(account);
    const counts = chat.clients.get("7")!.channelListenerCounts as ReactiveMap<string, number>;
    counts.set("mychan", 2);
    const connection = twitch.chat.connections[0];
    await waitFor(() => connection.channels.has("#mychan"));
    counts.set("mychan", 0);
    await waitFor(() => !connection.channels.has("#mychan"));
    expect(connection.lines.filter((l) => /^(JOIN|PART)/.test(l))).toEqual(["JOIN #mychan", "PART #mychan"]);
    await chat.disconnectClient(account);
  });
});

describe("the silence of a chat connection", () => {
  const timing = { tickMs: 100, lateMs: 50, silentMs: 300 };
  it.each([
    ["an on-time check adds a tick", { silentFor: 0, plannedAt: 1_000 }, 1_020, { silentFor: 100, plannedAt: 1_120 }],
    ["a late check (the page was busy) adds nothing", { silentFor: 200, plannedAt: 1_000 }, 9_000, { silentFor: 200, plannedAt: 9_100 }],
  ])("%s", (_case, count, now, next) => {
    expect(checkSilence(count, now, timing)).toEqual(next);
  });

  it("counts a connection dead after silence while the page is free, and not while it hears", async () => {
    let dead = 0;
    const liveness = watchLiveness(timing, () => dead++);
    let heardTimes = 0;
    const heard = setInterval(() => (liveness.heard(), heardTimes++), 50);
    // Heard for longer than the silence it takes.
    await waitFor(() => heardTimes >= 10);
    expect(dead).toBe(0);
    clearInterval(heard);
    await waitFor(() => dead === 1);
    liveness.stop();
  });
});

describe("chat helpers", () => {
  it.each([
    ["hello\r\nPART #chan", "hello PART #chan"],
    ["a\rb\nc\r\n\r\nd", "a b c  d"],
  ])("%j goes out as one line", (text, line) => expect(oneLine(text)).toBe(line));
});
