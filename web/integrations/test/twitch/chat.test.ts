import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ReactiveMap } from "@solid-primitives/map";
import type { Credential } from "@kestrolune/engine";
import { createSharedRefresh } from "../../src/shared/sharedRefresh";
import { setTestEndpoints } from "@kestrolune/bridge";
import { createTwitchChat } from "../../src/twitch/chat";
import { chatConnection, oneLine } from "../../src/twitch/chatText";
import type { TwitchAccount } from "../../src/twitch/records";
import { startTwitch, twitchEndpoints, type TwitchStandin } from "../../../../e2e/standins/twitch";

// The chat library takes the global WebSocket when it loads; in this process that is Node's client.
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
  return createTwitchChat({ core, refresh });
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

describe("chat helpers", () => {
  it.each([
    ["hello\r\nPART #chan", "hello PART #chan"],
    ["a\rb\nc\r\n\r\nd", "a b c  d"],
  ])("%j goes out as one line", (text, line) => expect(oneLine(text)).toBe(line));

  it.each([
    ["wss://irc-ws.chat.twitch.tv:443", { server: "irc-ws.chat.twitch.tv", port: 443, secure: true }],
    ["ws://127.0.0.1:4567", { server: "127.0.0.1", port: 4567, secure: false }],
  ])("%s gives the client's server settings", (url, settings) => expect(chatConnection(url)).toEqual(settings));
});
