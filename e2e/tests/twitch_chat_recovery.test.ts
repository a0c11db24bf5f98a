// Twitch chat that never goes quiet, in the running app against the chat stand-in: the client
// reopens by itself after a refused login answered with RECONNECT and a later normal close, waits
// longer each time a server refuses every login (the panel's Disconnect stops that), and a burst
// of lines far longer than the page can work through between two pings reaches the graph whole.
// Relayed by a "WSS Emit" to a local client that reads everything, such a burst arrives once and
// in order, and a line said after it still comes through: the relay may fall behind, never stop.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { freePort, freshFolders, startApp, type RunningApp } from "../lib/app";
import { chatCounterProject } from "../lib/chatCounterProject";
import { clickPanelButtonNear, openSettingsPanel } from "../lib/settingsPanel";
import { listening } from "../lib/listening";
import { connectClient } from "../lib/localClient";
import { printedTexts, printOutputOpen, projectText, startWithProject } from "../lib/storedProject";
import { signedInTwitchEnv, startSignedInTwitch } from "../lib/twitchAccount";
import { until } from "../lib/until";
import { endpointsHookBuilt } from "../standins/endpointsFile";
import { privmsg, type ChatConnection, type TwitchStandin } from "../standins/twitch";
import { signedInStorage, type WebServiceStandin } from "../standins/webService";

const me = { id: "7001", login: "streamer", display_name: "Streamer" };
const viewer = { id: "7002", login: "viewer", display_name: "Viewer" };
const burst = 200_000;

let twitch: TwitchStandin;
let service: WebServiceStandin;
let app: RunningApp;

beforeAll(async () => {
  if (!endpointsHookBuilt) return;
  const stand = await startSignedInTwitch(me);
  ({ twitch, service } = stand);
  const folders = freshFolders();
  app = await startApp({ folders, env: signedInTwitchEnv(folders, stand) });
});

afterAll(async () => {
  await app?.dispose();
  await twitch?.close();
  await service?.close();
});

/** The newest connection opened after the first `from` that logged in and sits in the channel. */
const joined = (from: number) =>
  until(
    async () =>
      twitch.chat.connections
        .slice(from)
        .filter((c) => !c.closed && c.channels.has("#mychan"))
        .at(-1),
    Boolean,
    "a login that joins #mychan",
    60_000,
  ) as Promise<ChatConnection>;

/** The buttons of the chat line in the open Twitch Events panel. */
const chatButtons = () =>
  app.session.execute<string[]>(
    `const line = [...document.querySelectorAll('[role=tabpanel] div')].find((d) => d.firstElementChild?.textContent?.startsWith('Chat '));
     return [...(line?.querySelectorAll('button') ?? [])].map((b) => b.textContent.trim());`,
  );

const storedSettings = () => app.session.execute<string | null>("return localStorage.getItem('packages.twitch')");

/** Starts the page over the counting project with chat enabled; answers its joined connection. */
async function startCounting(): Promise<ChatConnection> {
  const from = twitch.chat.connections.length;
  await startWithProject(app, "Chat Count", chatCounterProject({ name: "Chat Count", channel: "MyChan", count: burst, accountId: me.id }), {
    ...printOutputOpen,
    ...signedInStorage(service),
    "packages.twitch": JSON.stringify({ [me.id]: { chat: true } }),
  });
  return joined(from);
}

/** Every chat line of #mychan goes to every client of the port as it is. */
function relayProject(port: number): string {
  return projectText(
    "Chat Relay",
    [
      { id: 1, package: "Twitch Events", schema: "Chat Message", properties: { channel: 60, sender: 61 } },
      { id: 2, package: "WebSocket Server", schema: "WSS Emit", defaultValues: { port, client: null, data: "" } },
    ],
    [
      [1, "exec", 2, "exec"],
      [1, "message", 2, "data"],
    ],
    [
      { pkg: "Twitch Events", type: "Twitch Channel", id: 60, name: "MyChan", value: "MyChan" },
      { pkg: "Twitch Events", type: "Twitch Account", id: 61, name: "Me", sourceId: me.id },
    ],
  );
}

/**
 * Waits until `count` reaches `total`, failing as soon as it has not moved for 30 s or the
 * client was closed: a relay that stopped, told apart from a slow one.
 */
async function progressUntil(count: () => number, total: number, closed: () => boolean): Promise<void> {
  let last = count();
  let lastMoved = performance.now();
  while (count() < total) {
    await new Promise((ok) => setTimeout(ok, 250));
    if (closed()) throw new Error(`the client was closed after ${count()} lines`);
    if (count() !== last) {
      last = count();
      lastMoved = performance.now();
    } else if (performance.now() - lastMoved > 30_000) {
      throw new Error(`the relay stopped after ${last} of ${total} lines`);
    }
  }
}

describe.skipIf(!endpointsHookBuilt)("Twitch chat recovering in the running app (needs a host that reads its endpoint file)", () => {
  it("after a refused login answered with RECONNECT, logs in with a refreshed token, and reopens by itself after a normal close", async () => {
    await startCounting();
    // Chat now refuses the token and asks for a reconnect at once.
    twitch.tokens.delete("first-token");
    twitch.chat.reconnectOnRefusal = true;
    const refreshes = service.refreshes.length;
    let from = twitch.chat.connections.length;
    twitch.chat.dropAll();
    const refreshed = await joined(from);
    expect(refreshed.lines.find((l) => l.startsWith("PASS "))).toMatch(new RegExp(`^PASS oauth:twitch-${me.id}-refreshed-\\d+$`));
    expect(service.refreshes.slice(refreshes)).toEqual([`twitch:${me.id}`]);
    twitch.chat.reconnectOnRefusal = false;

    // A normal close: the client opens a new connection by itself, after at least the first wait
    // (a longer one, as the session before was short).
    from = twitch.chat.connections.length;
    const closedAt = performance.now();
    twitch.chat.closeNormally(refreshed);
    const reopened = await joined(from);
    expect(reopened.openedAt - closedAt).toBeGreaterThanOrEqual(950);
    expect(service.refreshes.slice(refreshes)).toHaveLength(1);
  });

  it("waits longer each time a server welcomes and then refuses every login, and refreshes once", async () => {
    // A fresh page, so that the waits start from the first one.
    const live = await startCounting();
    twitch.chat.refuseEveryLogin = true;
    const refreshes = service.refreshes.length;
    const from = twitch.chat.connections.length;
    twitch.chat.closeNormally(live);
    const opened = (
      await until(
        async () => twitch.chat.connections.slice(from),
        (c) => c.length >= 5,
        "five attempts",
        60_000,
      )
    ).map((c) => c.openedAt);
    const gaps = opened.slice(1).map((at, i) => at - opened[i]!);
    // 1,500, 2,250, 3,375 and 5,062 ms, each after the refusal of the attempt before (the
    // session closed at first was short, so the first wait, 1,000 ms, came before it).
    for (const [i, gap] of gaps.entries()) expect(gap).toBeGreaterThanOrEqual(1_500 * 1.5 ** i - 100);
    expect(service.refreshes.length - refreshes).toBeLessThanOrEqual(1);
    twitch.chat.refuseEveryLogin = false;
    await joined(from);
  });

  it("while chat waits to retry refused logins, the panel offers Disconnect, which stops the retries", async () => {
    const live = await startCounting();
    twitch.chat.refuseEveryLogin = true;
    const from = twitch.chat.connections.length;
    twitch.chat.closeNormally(live);
    await until(
      async () => twitch.chat.connections.length - from,
      (count) => count >= 2,
      "two refused logins",
      30_000,
    );
    await openSettingsPanel(app, "Twitch Events");
    await clickPanelButtonNear(app, "Disconnect", "Chat Disconnected");
    const attempts = twitch.chat.connections.length;
    await until(
      () => chatButtons(),
      (labels) => labels.join() === "Connect",
      "only Connect on the chat line",
      10_000,
    );
    expect(JSON.parse((await storedSettings())!)).toEqual({ [me.id]: { chat: false } });
    // Past the longest wait the retries had reached (3,375 ms): no login is tried any more.
    await new Promise((resolve) => setTimeout(resolve, 5_000));
    expect(twitch.chat.connections.length).toBe(attempts);
    expect(await chatButtons()).toEqual(["Connect"]);
    twitch.chat.refuseEveryLogin = false;
  });

  it(`a burst of ${burst.toLocaleString("en")} lines on one connection fires every one of them`, async () => {
    const connection = await startCounting();
    const lines = Array.from({ length: burst }, (_, i) => privmsg("mychan", viewer, `message ${i}`, `burst-${i}`));
    const start = performance.now();
    // In frames of 1,000 lines: the page works through each frame as one task, so the answer
    // to the client's minute ping waits behind every frame still ahead of it.
    for (let i = 0; i < burst; i += 1_000) twitch.chat.sendRaw(connection, lines.slice(i, i + 1_000));
    await until(
      () => printedTexts(app),
      (texts) => texts.includes("done"),
      `the count of ${burst} (a line was lost if this times out)`,
      600_000,
      1_000,
    );
    const seconds = (performance.now() - start) / 1000;
    console.info(`${burst} lines counted in ${seconds.toFixed(1)} s (${Math.round(burst / seconds)} a second)`);
    expect(connection.closed).toBe(false);
  }, 900_000);

  it(`relays ${burst.toLocaleString("en")} lines once and in order, and keeps relaying after them`, async () => {
    const port = await freePort();
    const from = twitch.chat.connections.length;
    await startWithProject(app, "Chat Relay", relayProject(port), {
      ...printOutputOpen,
      ...signedInStorage(service),
      "packages.twitch": JSON.stringify({ [me.id]: { chat: true } }),
      wsPorts: JSON.stringify([port]),
    });
    const connection = await joined(from);
    await until(() => listening(port), Boolean, "the stored port to listen", 15_000);
    const client = await connectClient(port);
    try {
      // A line before the burst shows that the graph is in place.
      twitch.chat.say("mychan", viewer, "first");
      await until(
        async () => client.received,
        (r) => r.includes("first"),
        "the first line at the client",
        15_000,
      );
      client.received.length = 0;

      const start = performance.now();
      // In frames of 1,000 lines, as a busy channel's server writes them.
      for (let i = 0; i < burst; i += 1_000) {
        const frame = Array.from({ length: Math.min(1_000, burst - i) }, (_, k) =>
          privmsg("mychan", viewer, `m${i + k}`, `burst-${i + k}`),
        );
        twitch.chat.sendRaw(connection, frame);
      }
      await progressUntil(() => client.received.length, burst, client.closed);
      console.info(`${burst} lines relayed in ${((performance.now() - start) / 1000).toFixed(1)} s`);
      const expected = Array.from({ length: burst }, (_, i) => `m${i}`);
      const firstWrong = client.received.findIndex((text, i) => text !== expected[i]);
      expect(firstWrong, `line ${firstWrong}: ${client.received[firstWrong]}`).toBe(-1);
      expect(client.received).toHaveLength(burst);

      twitch.chat.say("mychan", viewer, "after the burst");
      await until(
        async () => client.received.at(-1),
        (t) => t === "after the burst",
        "the line after the burst",
        15_000,
      );
      expect(connection.closed).toBe(false);
      expect(client.closed()).toBe(false);
    } finally {
      client.socket.terminate();
    }
  }, 900_000);
});
