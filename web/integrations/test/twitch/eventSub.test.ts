import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WebSocket as NodeWebSocket } from "ws";
import { Core, Package, types, type Credential, type Graph, type Node } from "@kestrolune/engine";
import { setTestEndpoints } from "@kestrolune/bridge";
import { createTwitchPackage } from "../../src/twitch";
import type { TwitchContext } from "../../src/twitch/context";
import { defaultEventSubTiming, isReconnectUrl, keepaliveTimeoutMs } from "../../src/twitch/eventSub";
import { subscriptionTypes } from "../../src/twitch/eventSubSubscriptions";
import { startTwitch, twitchEndpoints, type TwitchStandin } from "../../../../e2e/standins/twitch";
import { attachEventSub, eventSubEndpoints, startEventSub, type EventSubStandin } from "../../../../e2e/standins/twitchEventSub";

// The package's EventSub sessions against the Helix and EventSub stand-ins, over Node's fetch and
// the ws client, with a web service that holds one Twitch credential.
vi.setConfig({ testTimeout: 30_000 });
const waitFor = (check: () => boolean) => vi.waitUntil(check, { timeout: 20_000, interval: 10 });
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

const me = { id: "7001", login: "streamer", display_name: "Streamer" };
const token = "tok-7001";
const credential: Credential = {
  provider: "twitch",
  id: me.id,
  displayName: me.display_name,
  token: { access_token: token, expires_in: 3600, token_type: "bearer", issuedAt: Date.now() },
};

let twitch: TwitchStandin;
let eventSub: EventSubStandin;
let opened: string[];
/** Each test's packages, whose sessions end with the test so they reach no later stand-in. */
let started: TwitchContext[] = [];

beforeEach(async () => {
  twitch = await startTwitch();
  eventSub = await startEventSub(1);
  attachEventSub(twitch, eventSub);
  twitch.tokens.set(token, me);
  setTestEndpoints({ ...twitchEndpoints(twitch), ...eventSubEndpoints(eventSub) });
  localStorage.clear();
  opened = [];
});
afterEach(async () => {
  for (const ctx of started) ctx.eventSub.disconnectSocket(me.id);
  started = [];
  await eventSub.close();
  await twitch.close();
  setTestEndpoints(undefined);
});

function start(stored?: unknown) {
  if (stored !== undefined) localStorage.setItem("packages.twitch", JSON.stringify(stored));
  const core = new Core({
    fetch: globalThis.fetch,
    api: {
      getCredentials: async () => ({ status: 200, body: [credential], headers: {} }),
      refreshCredential: async () => ({ status: 500, body: null as never, headers: {} }),
      getUser: async () => ({ status: 200, body: null, headers: {} }),
    },
  });
  const pkg = core.registerPackage((c) =>
    createTwitchPackage(c, {
      fetch: globalThis.fetch,
      openEventSubSocket: (url) => {
        opened.push(url);
        return new NodeWebSocket(url) as unknown as WebSocket;
      },
      eventSubTiming: { keepaliveMarginMs: 300, firstRetryMs: 50, maxRetryMs: 200 },
    }),
  );
  started.push(pkg.ctx);
  return { core, pkg, ctx: pkg.ctx };
}

const posted = () =>
  eventSub.requests.map(
    (r) => r.body as { type: string; version: string; condition: Record<string, string>; transport: { session_id: string } },
  );
const liveSessions = () => [...new Set(eventSub.connections.filter((c) => !c.closed).map((c) => c.sessionId))];

describe("an EventSub session", () => {
  it("is subscribed to the 43 types once welcomed, with the welcome's session id, and completes when they are answered", async () => {
    const { ctx } = start();
    await ctx.auth.enableAccount(me.id);
    await ctx.eventSub.connectSocket(me.id);
    const [session] = eventSub.connections.map((c) => c.sessionId);
    expect(posted()).toHaveLength(43);
    expect(
      posted()
        .map((p) => p.type)
        .sort(),
    ).toEqual([...subscriptionTypes].sort());
    for (const request of posted()) {
      expect(request.version).toBe(request.type === "channel.follow" ? "2" : "1");
      expect(request.condition).toEqual({
        broadcaster_user_id: me.id,
        moderator_user_id: me.id,
        to_broadcaster_user_id: me.id,
        user_id: me.id,
      });
      expect(request.transport).toEqual({ method: "websocket", session_id: session });
    }
    expect(eventSub.requests.every((r) => r.status === 202)).toBe(true);
    expect(ctx.eventSub.sockets.size).toBe(1);
    expect(ctx.eventSub.status(me.id)).toEqual({ state: "connected" });
  });

  it("start-up and the panel connecting at once open one socket; Disconnect closes it for good and clears the flag", async () => {
    const { ctx } = start({ [me.id]: { eventsub: true } });
    await ctx.auth.enableAccount(me.id);
    await Promise.all([ctx.eventSub.enable(me.id), ctx.setup, ctx.eventSub.connectSocket(me.id)]);
    await waitFor(() => posted().length === 43);
    expect(opened).toHaveLength(1);
    expect(JSON.parse(localStorage.getItem("packages.twitch")!)).toEqual({ [me.id]: { eventsub: true } });

    ctx.eventSub.disable(me.id);
    expect(ctx.eventSub.sockets.size).toBe(0);
    expect(ctx.eventSub.status(me.id)).toEqual({ state: "disconnected" });
    await waitFor(() => eventSub.connections.every((c) => c.closed));
    await sleep(400);
    expect(opened).toHaveLength(1);
    expect(JSON.parse(localStorage.getItem("packages.twitch")!)).toEqual({ [me.id]: { eventsub: false } });
  });

  it("follows session_reconnect to the new socket without subscribing again; the old socket's close leaves the new entry", async () => {
    const { ctx } = start();
    await ctx.eventSub.connectSocket(me.id);
    const first = ctx.eventSub.sockets.get(me.id);
    const [session] = liveSessions();
    eventSub.reconnect(session!);
    await waitFor(() => ctx.eventSub.sockets.get(me.id) !== first && ctx.eventSub.sockets.has(me.id));
    await waitFor(() => eventSub.connections.filter((c) => c.closed).length === 1);
    expect(opened[1]).toBe(`${eventSub.url}?reconnect=${session}`);
    expect(eventSub.connections.filter((c) => !c.closed)).toHaveLength(1);
    expect(ctx.eventSub.sockets.size).toBe(1);
    await sleep(300);
    expect(posted()).toHaveLength(43);
    expect(ctx.eventSub.status(me.id)).toEqual({ state: "connected" });
  });

  it("keeps a session whose welcome names a keepalive longer than a timer can hold", async () => {
    eventSub.keepaliveSeconds = 3_000_000;
    const { ctx } = start();
    await ctx.eventSub.connectSocket(me.id);
    // A follow reaches the package over the first socket once every subscription is answered.
    const seen: string[] = [];
    ctx.eventSub.listen(me.id, (n) => seen.push(n.type));
    eventSub.notify("channel.raid", {});
    await waitFor(() => seen.length === 1);
    expect(opened).toHaveLength(1);
    expect(eventSub.connections.map((c) => c.closed)).toEqual([false]);
  });

  it("follows session_reconnect only to a secure socket URL", async () => {
    const { ctx } = start();
    await ctx.eventSub.connectSocket(me.id);
    const first = ctx.eventSub.sockets.get(me.id);
    const [session] = liveSessions();
    eventSub.reconnect(session!, `${eventSub.url}?reconnect=${session}&plain`);
    eventSub.reconnect(session!, `http://127.0.0.1:${eventSub.port}/ws?reconnect=${session}&http`);
    // Messages arrive in order: once the secure one is followed, the others were passed over.
    eventSub.reconnect(session!);
    await waitFor(() => ctx.eventSub.sockets.get(me.id) !== first && ctx.eventSub.sockets.has(me.id));
    expect(opened[1]).toBe(`${eventSub.url}?reconnect=${session}`);
    expect(eventSub.connections.map((c) => c.url)).toEqual(["/ws", `/ws?reconnect=${session}`]);
  });

  it("replaces a socket that stays silent past the keepalive timeout with a new, newly subscribed session", async () => {
    const { ctx } = start();
    await ctx.eventSub.connectSocket(me.id);
    const first = eventSub.connections[0]!;
    first.silent = true;
    await waitFor(() => posted().length === 86);
    expect(first.closed || ctx.eventSub.sockets.get(me.id) !== undefined).toBe(true);
    const second = eventSub.connections[1]!;
    expect(second.sessionId).not.toBe(first.sessionId);
    expect(
      posted()
        .slice(43)
        .every((p) => p.transport.session_id === second.sessionId),
    ).toBe(true);
    expect(ctx.eventSub.sockets.size).toBe(1);
    await waitFor(() => first.closed);
  });

  it("opens a new session after the connection drops, and none once the package closed it", async () => {
    const { ctx } = start();
    await ctx.eventSub.connectSocket(me.id);
    eventSub.connections[0]!.socket.terminate();
    await waitFor(() => posted().length === 86 && ctx.eventSub.sockets.size === 1);
    ctx.eventSub.disconnectSocket(me.id);
    await sleep(500);
    expect(opened).toHaveLength(2);
    expect(ctx.eventSub.sockets.size).toBe(0);
  });

  it("ends for good when Twitch drops a session none of whose subscriptions it accepted", async () => {
    twitch.forbidden.set(token, "Missing scope");
    eventSub.unusedCloseMs = 300;
    const { ctx } = start();
    await ctx.eventSub.connectSocket(me.id);
    // Refused before they reach the subscription route.
    expect(twitch.requests.filter((r) => r.path === "/helix/eventsub/subscriptions")).toHaveLength(43);
    expect(eventSub.subscriptions).toEqual([]);
    await waitFor(() => ctx.eventSub.status(me.id).state === "disconnected");
    expect(ctx.eventSub.status(me.id).reason).toBe("Twitch accepted none of the subscriptions of this account");
    await sleep(400);
    expect(opened).toHaveLength(1);
    expect(ctx.eventSub.sockets.size).toBe(0);
  });

  it("a URL the page refuses ends the connect with the reason shown, and leaves nothing behind", async () => {
    setTestEndpoints({ ...twitchEndpoints(twitch), "wss://eventsub.wss.twitch.tv/ws": "not a url" });
    const { ctx } = start();
    await expect(ctx.eventSub.connectSocket(me.id)).rejects.toThrow();
    expect(ctx.eventSub.status(me.id).state).toBe("disconnected");
    expect(ctx.eventSub.status(me.id).reason).toBeTruthy();
    expect(ctx.eventSub.sockets.size).toBe(0);
  });
});

// A node of the package for the account, with its exec linked to a counter that takes one string output.
function placeCounted(core: Core, pkg: Package<TwitchContext>, name: string, pin: string) {
  const seen: string[] = [];
  const sink = core.registerPackage(() =>
    new Package({ name: `Sink ${name}` }).createSchema({
      name: "Take",
      type: "exec",
      createIO: ({ io }) => io.dataInput({ id: "text", type: types.string }),
      run: ({ ctx, io }) => void seen.push(ctx.getInput(io)),
    }),
  );
  const project = core.project;
  for (const type of pkg.resources) project.createResource({ type, name: type.name });
  const graph: Graph = project.createGraph();
  const node: Node = graph.createNode({ schema: pkg.schema(name)!, position: { x: 0, y: 0 } });
  for (const [id, property] of Object.entries(node.schema.properties)) {
    if ("resource" in property) node.setProperty(id, project.resources.get(property.resource)!.default);
  }
  const take = graph.createNode({ schema: sink.schema("Take")!, position: { x: 0, y: 0 } });
  graph.connectPins(node.output("exec")!, take.input("exec")!);
  graph.connectPins(node.output(pin)!, take.input("text")!);
  return seen;
}

describe("event nodes", () => {
  it("fire once per message id, also when the message comes again across a handover", async () => {
    const { core, pkg, ctx } = start();
    await ctx.auth.enableAccount(me.id);
    const seen = placeCounted(core, pkg, "User Followed", "userLogin");
    await ctx.eventSub.connectSocket(me.id);
    const follow = (login: string) => ({
      user_id: "1",
      user_login: login,
      user_name: login,
      broadcaster_user_id: me.id,
      broadcaster_user_login: me.login,
      broadcaster_user_name: me.display_name,
      followed_at: "",
    });
    const id = eventSub.notify("channel.follow", follow("first"));
    eventSub.notify("channel.follow", follow("first"), id);
    await waitFor(() => seen.length === 1);

    const first = ctx.eventSub.sockets.get(me.id);
    eventSub.reconnect(liveSessions()[0]!);
    await waitFor(() => ctx.eventSub.sockets.get(me.id) !== first && ctx.eventSub.sockets.has(me.id));
    eventSub.notify("channel.follow", follow("first"), id);
    eventSub.notify("channel.follow", follow("second"));
    await waitFor(() => seen.length === 2);
    await sleep(200);
    expect(seen).toEqual(["first", "second"]);
  });

  it("stay silent without a socket and attach once the session is welcomed", async () => {
    const { core, pkg, ctx } = start();
    await ctx.auth.enableAccount(me.id);
    const seen = placeCounted(core, pkg, "Raid", "userLogin");
    await ctx.eventSub.connectSocket(me.id);
    ctx.eventSub.disconnectSocket(me.id);
    await ctx.eventSub.connectSocket(me.id);
    eventSub.notify("channel.raid", { from_broadcaster_user_id: "18", from_broadcaster_user_login: "raider", viewers: 3 });
    await waitFor(() => seen.length === 1);
    expect(seen).toEqual(["raider"]);
  });
});

describe("the welcome's keepalive and the reconnect URL", () => {
  it.each([
    [undefined, 10_000],
    [0.001, 1_000],
    [10, 10_000],
    [600, 600_000],
    [3_000_000, 600_000],
    [Infinity, 600_000],
  ])("a keepalive of %s s waits %i ms", (seconds, ms) => {
    expect(keepaliveTimeoutMs(seconds, defaultEventSubTiming)).toBe(ms);
  });

  it.each([
    ["wss://eventsub.wss.twitch.tv/ws?reconnect=x", true],
    ["ws://eventsub.wss.twitch.tv/ws", false],
    ["http://eventsub.wss.twitch.tv/ws", false],
    ["https://eventsub.wss.twitch.tv/ws", false],
    ["not a url", false],
  ])("%s is followed: %s", (url, followed) => {
    expect(isReconnectUrl(url)).toBe(followed);
  });
});
