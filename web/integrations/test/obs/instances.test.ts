import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startObsStandIn, type ObsStandIn } from "../../../../e2e/standins/obs";
import { createObsContext, type ObsContext } from "../../src/obs";
import { ObsConnectionClosedError, eventSubscriptions, oversizedHelloText, type ObsSocket } from "../../src/obs/client";
import { notStartedReason } from "../../src/shared/attemptQueue";
import { startMuteWebSocketPeer, startSilentTcpPeer, type SilentPeer } from "../../../../e2e/standins/silentPeers";
import { suggestionFetcher } from "../../src/obs/suggestions";
import { Some } from "@kestrolune/engine";
import { driveTimers } from "../shared/drivenClock";

// The context against the stand-in server, through the real client library (on ws's client:
// the test DOM's WebSocket cannot connect here). Retries come after 150 ms instead of 10 s. Tests
// that show what a retry timer does, or that none is left, drive the timers' clock themselves.
await vi.hoisted(async () => {
  const { NodeWebSocket } = await import("../../../../e2e/standins/obs");
  Object.assign(globalThis, { WebSocket: NodeWebSocket });
});
const retryDelay = 150;
const attemptLimit = 5000;
let servers: (ObsStandIn | SilentPeer)[] = [];
let contexts: ObsContext[] = [];

async function server(password?: string, hello: { salt?: string; challenge?: string } = {}): Promise<ObsStandIn> {
  const started = await startObsStandIn({ password, ...hello });
  servers.push(started);
  return started;
}

function context(): ObsContext {
  const ctx = createObsContext({ storage: localStorage, retryDelay, attemptLimit });
  contexts.push(ctx);
  return ctx;
}

const states = (ctx: ObsContext) => [...ctx.instances].map(([url, { type }]) => [url, type]);
const reasonOf = (ctx: ObsContext, url: string) => {
  const state = ctx.instances.get(url);
  return state?.type === "disconnected" ? state.reason : undefined;
};
const clientOf = (ctx: ObsContext, url: string) => {
  const state = ctx.instances.get(url);
  if (state?.type !== "connected") throw new Error(`${url} is not connected`);
  return state.ws;
};
const stored = () => JSON.parse(localStorage.getItem("obs-instances") ?? "null");
/** The "disconnect running" lines written so far: one as each retry starts. */
const retriesStarted = () => vi.mocked(console.log).mock.calls.filter(([line]) => line === "disconnect running").length;
/** Resolves once the package has heard the client's close (its own listener came first). */
const closeOf = (client: ObsSocket) => new Promise<void>((resolve) => client.on("ConnectionClosed", resolve as (data: never) => void));

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "log").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(async () => {
  vi.useRealTimers();
  for (const ctx of contexts) for (const url of [...ctx.instances.keys()]) await ctx.removeInstance(url);
  contexts = [];
  for (const s of servers) await s.close();
  servers = [];
  vi.restoreAllMocks();
});

describe("OBS instances", () => {
  it("connects every stored instance at once; a refused one shows why and is retried", async () => {
    const good = await server("pw");
    const guarded = await server("other");
    localStorage.setItem(
      "obs-instances",
      JSON.stringify([
        { url: good.url, password: "pw" },
        { url: guarded.url, password: "pw" },
      ]),
    );
    const ctx = context();
    await vi.waitFor(() =>
      expect(states(ctx)).toEqual([
        [good.url, "connected"],
        [guarded.url, "disconnected"],
      ]),
    );
    expect(reasonOf(ctx, guarded.url)).toBe("OBS refused the password");
    expect(good.identified).toEqual([eventSubscriptions]);
    expect(eventSubscriptions).toBe(919551);
    // Each retry writes its line first, then connects again.
    await vi.waitFor(() => expect(guarded.accepted()).toBeGreaterThanOrEqual(3), { timeout: 2000 });
    expect(console.log).toHaveBeenCalledWith("disconnect running");
    expect(good.accepted()).toBe(1);
  });

  it.each([
    ["not JSON", "{"],
    ["not a list of url and password", JSON.stringify([{ url: 1, password: null }])],
  ])("loads nothing from a stored list that is %s, and leaves it stored", (_, text) => {
    localStorage.setItem("obs-instances", text);
    const ctx = context();
    expect(ctx.instances.size).toBe(0);
    expect(localStorage.getItem("obs-instances")).toBe(text);
    expect(console.warn).toHaveBeenCalledOnce();
    expect(String(vi.mocked(console.warn).mock.calls[0])).not.toContain(text);
  });

  it("stores an absent password as null and an empty one as empty, which sends no authentication", async () => {
    const open = await server();
    const guarded = await server("pw");
    const ctx = context();
    await ctx.addInstance(open.url);
    await ctx.addInstance(guarded.url, "");
    expect(stored()).toEqual([
      { url: open.url, password: null },
      { url: guarded.url, password: "" },
    ]);
    expect(states(ctx)).toEqual([
      [open.url, "connected"],
      [guarded.url, "disconnected"],
    ]);
    expect(reasonOf(ctx, guarded.url)).toBe("OBS asks for a password");
  });

  it("adding a URL again closes its connection first, keeps its place and takes the new password", async () => {
    driveTimers();
    const first = await server();
    const second = await server("new");
    const ctx = context();
    await ctx.addInstance(second.url, "old");
    await ctx.addInstance(first.url);
    expect(states(ctx)).toEqual([
      [second.url, "disconnected"],
      [first.url, "connected"],
    ]);
    const replacedClosed = closeOf(clientOf(ctx, first.url));
    await ctx.addInstance(first.url, "ignored");
    await ctx.addInstance(second.url, "new");
    expect(states(ctx)).toEqual([
      [second.url, "connected"],
      [first.url, "connected"],
    ]);
    expect(stored()).toEqual([
      { url: second.url, password: "new" },
      { url: first.url, password: "ignored" },
    ]);
    expect(first.accepted()).toBe(2);
    // The close of the replaced connection started no retry: none is left to run.
    await replacedClosed;
    const retries = retriesStarted();
    await vi.advanceTimersByTimeAsync(retryDelay * 3);
    expect(retriesStarted()).toBe(retries);
    expect(states(ctx)).toEqual([
      [second.url, "connected"],
      [first.url, "connected"],
    ]);
    expect(first.accepted()).toBe(2);
    expect(first.openSockets()).toBe(1);
    expect(first.mostOpenSockets()).toBe(1);
  });

  it("removing a connected instance closes it, saves the list without it, and leaves no retry to run", async () => {
    driveTimers();
    const s = await server();
    const ctx = context();
    await ctx.addInstance(s.url);
    await ctx.removeInstance(s.url);
    expect(ctx.instances.size).toBe(0);
    expect(stored()).toEqual([]);
    await vi.waitFor(() => expect(s.openSockets()).toBe(0));
    expect(vi.getTimerCount()).toBe(0);
    await vi.advanceTimersByTimeAsync(retryDelay * 100);
    expect(ctx.instances.size).toBe(0);
    expect(s.accepted()).toBe(1);
  });

  it("removing an instance while its retry is pending ends the retries", async () => {
    driveTimers();
    const s = await server("pw");
    const ctx = context();
    await ctx.addInstance(s.url, "wrong");
    expect(ctx.instances.get(s.url)?.type).toBe("disconnected");
    await ctx.removeInstance(s.url);
    await vi.advanceTimersByTimeAsync(retryDelay * 3);
    expect(retriesStarted()).toBe(0);
    expect(s.accepted()).toBe(1);
  });

  it("a lost connection retries until the server is back; Connect during a pending retry makes one attempt", async () => {
    driveTimers();
    const s = await server();
    const ctx = context();
    await ctx.addInstance(s.url);
    s.dropClients(1011, "going away");
    await vi.waitFor(() => expect(ctx.instances.get(s.url)?.type).toBe("disconnected"));
    expect(reasonOf(ctx, s.url)).toBe("OBS closed the connection: going away");
    // Pressed twice while the retry waits: one attempt, and the timer is gone.
    await Promise.all([ctx.connectInstance(s.url), ctx.connectInstance(s.url)]);
    expect(ctx.instances.get(s.url)?.type).toBe("connected");
    expect(s.accepted()).toBe(2);
    await vi.advanceTimersByTimeAsync(retryDelay * 3);
    expect(retriesStarted()).toBe(0);
    expect(s.accepted()).toBe(2);
  });

  it.each([
    ["accepts TCP and never answers", startSilentTcpPeer],
    ["completes the WebSocket handshake and never sends Hello", startMuteWebSocketPeer],
  ])("an attempt to a peer that %s fails at its time limit and is retried", async (_, start) => {
    driveTimers();
    const peer = await start();
    servers.push(peer);
    const ctx = context();
    const added = ctx.addInstance(peer.url, "pw");
    await vi.waitFor(() => expect(peer.accepted()).toBe(1));
    expect(ctx.instances.get(peer.url)?.type).toBe("connecting");
    await vi.advanceTimersByTimeAsync(attemptLimit);
    await added;
    expect(ctx.instances.get(peer.url)).toMatchObject({ type: "disconnected", reason: `No answer within ${attemptLimit / 1000} s` });
    // Each retry writes its line, reaches the peer and fails at the limit again.
    for (const attempt of [2, 3]) {
      await vi.advanceTimersByTimeAsync(retryDelay);
      expect(retriesStarted()).toBe(attempt - 1);
      await vi.waitFor(() => expect(peer.accepted()).toBe(attempt));
      await vi.advanceTimersByTimeAsync(attemptLimit);
      expect(ctx.instances.get(peer.url)?.type).toBe("disconnected");
    }
    // Removing it while an attempt hangs ends that attempt and stops the retries.
    await vi.advanceTimersByTimeAsync(retryDelay);
    await vi.waitFor(() => expect(peer.accepted()).toBe(4));
    await ctx.removeInstance(peer.url);
    await vi.advanceTimersByTimeAsync(attemptLimit + retryDelay * 2);
    expect(retriesStarted()).toBe(3);
    expect(peer.accepted()).toBe(4);
  });

  it("a long stored list is listed at once, unchanged in storage, and its first 100 connect in the background", async () => {
    const s = await server();
    const urls = Array.from({ length: 150 }, (_, i) => `${s.url}/?i=${i}`);
    localStorage.setItem("obs-instances", JSON.stringify(urls.map((url) => ({ url, password: null }))));
    const ctx = context();
    expect([...ctx.instances.keys()]).toEqual(urls);
    expect(ctx.instances.get(urls[99])?.type).toBe("connecting");
    expect(ctx.instances.get(urls[100])).toEqual({ type: "disconnected", reason: notStartedReason });
    await vi.waitFor(() => expect(states(ctx).filter(([, state]) => state === "connected")).toHaveLength(100), { timeout: 20_000 });
    expect(s.openSockets()).toBe(100);
    // Each connection saves the list, which stays the stored one.
    expect(stored()).toEqual(urls.map((url) => ({ url, password: null })));
  }, 30_000);

  it("an address nothing listens on shows as such", async () => {
    const closed = await server();
    await closed.close();
    const ctx = context();
    await ctx.addInstance(closed.url, "pw");
    expect(reasonOf(ctx, closed.url)).toBe(`Nothing answers at ${new URL(closed.url).host}`);
  });

  it("a URL the WebSocket refuses shows why in the shared wording", async () => {
    const ctx = context();
    await ctx.addInstance("localhost:4455");
    expect(ctx.instances.get("localhost:4455")).toMatchObject({
      type: "disconnected",
      reason: expect.stringMatching(/^The URL was refused: ./),
    });
  });

  it.each([
    ["salt", { salt: "s".repeat(4096) }],
    ["challenge", { challenge: "c".repeat(2048) }],
  ])("a Hello with an authentication %s far past any real one fails the attempt ", async (_, hello) => {
    const s = await server("pw", hello);
    const ctx = context();
    await ctx.addInstance(s.url, "pw");
    expect(ctx.instances.get(s.url)).toMatchObject({ type: "disconnected", reason: oversizedHelloText });
    expect(s.identified).toEqual([]);
  });

  it("a request in flight when the connection ends fails with the close code and reason", async () => {
    const s = await server();
    s.handle("Sleep", () => "hold");
    s.handle("GetSceneItemList", () => "hold");
    const ctx = context();
    await ctx.addInstance(s.url);
    const obs = clientOf(ctx, s.url);
    const call = obs.call("Sleep", { sleepMillis: 100000 });
    const batch = obs.callBatch([{ requestType: "GetSceneItemList" }]);
    await vi.waitFor(() => expect(s.requests.length).toBe(2));
    s.dropClients(4011, "kicked");
    for (const pending of [call, batch]) {
      const error = await pending.then(
        () => undefined,
        (e: unknown) => e,
      );
      expect(error).toBeInstanceOf(ObsConnectionClosedError);
      expect(error).toMatchObject({ code: 4011, reason: "kicked" });
    }
  });

  it("settles each call with its own reply, in whatever order OBS answers, and hands events to listeners", async () => {
    const s = await server();
    let answerFirst!: () => void;
    const firstHeld = new Promise<void>((resolve) => (answerFirst = resolve));
    s.handle("GetSceneList", () => firstHeld.then(() => ({ data: { scenes: ["first"] } })));
    s.handle("GetInputList", (data) => ({ data: { inputs: [data?.inputKind] } }));
    s.handle("GetSceneItemList", () => ({ status: { result: false, code: 600, comment: "No source was found" } }));
    const ctx = context();
    await ctx.addInstance(s.url);
    const obs = clientOf(ctx, s.url);
    const events: unknown[] = [];
    obs.on("CurrentProgramSceneChanged", ((data: unknown) => events.push(data)) as (data: never) => void);

    const first = obs.call("GetSceneList");
    const second = await obs.call("GetInputList", { inputKind: "second" });
    const batch = await obs.callBatch([
      { requestType: "GetInputList", requestData: { inputKind: "batched" } },
      { requestType: "GetSceneItemList" },
    ]);
    answerFirst();
    expect(await first).toEqual({ scenes: ["first"] });
    expect(second).toEqual({ inputs: ["second"] });
    expect(batch).toMatchObject([
      { requestType: "GetInputList", requestStatus: { result: true }, responseData: { inputs: ["batched"] } },
      { requestType: "GetSceneItemList", requestStatus: { result: false, code: 600, comment: "No source was found" } },
    ]);
    await expect(obs.call("GetSceneItemList", { sceneName: "x" })).rejects.toMatchObject({
      name: "ObsRequestError",
      requestType: "GetSceneItemList",
      code: 600,
      comment: "No source was found",
    });
    s.emitEvent("CurrentProgramSceneChanged", { sceneName: "Live" });
    await vi.waitFor(() => expect(events).toEqual([{ sceneName: "Live" }]));
  });

  it("a call given a reader settles with what it makes of the reply; a refusal or its throw fails the call", async () => {
    const s = await server();
    s.handle("GetInputList", (data) => ({ data: { inputs: [data?.inputKind] } }));
    s.handle("GetSceneItemList", () => ({ status: { result: false, code: 600, comment: "No source was found" } }));
    const ctx = context();
    await ctx.addInstance(s.url);
    const obs = clientOf(ctx, s.url);
    const read: unknown[] = [];
    const reader = (response: Record<string, unknown>) => {
      read.push(response);
      return "read";
    };

    expect(await obs.call("GetInputList", { inputKind: "kind" }, reader)).toBe("read");
    expect(read).toEqual([{ inputs: ["kind"] }]);
    await expect(obs.call("GetSceneItemList", undefined, reader)).rejects.toMatchObject({ name: "ObsRequestError", code: 600 });
    expect(read).toHaveLength(1);
    const thrown = new Error("bad field");
    await expect(
      obs.call("GetInputList", undefined, () => {
        throw thrown;
      }),
    ).rejects.toBe(thrown);
    // The connection goes on answering.
    expect(await obs.call("GetInputList", { inputKind: "after" })).toEqual({ inputs: ["after"] });
  });

  it("offers filter kinds from a server that lists them", async () => {
    const s = await server("pw");
    s.handle("GetSourceFilterKindList", () => ({ data: { sourceFilterKinds: ["gain_filter", "color_filter"] } }));
    const ctx = context();
    await ctx.addInstance(s.url, "pw");
    const fetch = suggestionFetcher(
      "filter kinds",
      () => Some(clientOf(ctx, s.url)),
      () => undefined,
    );
    expect(await fetch()).toEqual(["gain_filter", "color_filter"]);
  });
});
