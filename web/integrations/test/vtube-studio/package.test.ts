import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WebSocket as NodeWebSocket } from "ws";
import { Core, type DataInput, type Node, type Package } from "@kestrolune/engine";
import { setTestEndpoints } from "@kestrolune/bridge";
import { connectionReason } from "@kestrolune/ui";
import { createVTubeStudioPackage, type VTubeStudioContext } from "../../src/vtube-studio";
import { reopenDelayMs } from "../../src/vtube-studio/context";
import { notStartedReason, startupConcurrency, startupConnectLimit } from "../../src/shared/attemptQueue";
import { startVtubeStudio, vtubeStudioEndpoints, type VtubeStudioStandin } from "../../../../e2e/standins/vtubeStudio";
import { nodeGraph, runNode } from "../shared/runNodes";
import { startMuteWebSocketPeer, startSilentTcpPeer } from "../../../../e2e/standins/silentPeers";
import { driveTimers, untilTrue } from "../shared/drivenClock";

// The package on the real client library against the VTube Studio stand-in, over the ws client.
let vts: VtubeStudioStandin;
const packages: Package<VTubeStudioContext>[] = [];
/** Every socket the package opened in this test, the client library's own reconnects included. */
const opened: NodeWebSocket[] = [];

beforeEach(async () => {
  vts = await startVtubeStudio();
  setTestEndpoints(vtubeStudioEndpoints(vts));
  localStorage.clear();
  opened.length = 0;
});
afterEach(async () => {
  // Stop every client, so none reconnects into the next test's stand-in.
  for (const pkg of packages.splice(0)) for (const url of [...pkg.ctx.instances.keys()]) pkg.ctx.removeInstance(url);
  await vts.close();
  setTestEndpoints(undefined);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const openSocket = (url: string) => {
  const socket = new NodeWebSocket(url);
  opened.push(socket);
  return socket as unknown as WebSocket;
};
const stored = () => JSON.parse(localStorage.getItem("vtube-studio-instances") ?? "null") as unknown;
vi.setConfig({ testTimeout: 30_000 });

const attemptLimit = 500;
/** Past the 5 s after which the package, and the library on its own, would open a dropped connection again. */
const pastReopen = reopenDelayMs + 1_000;

function start(list?: unknown): { core: Core; pkg: Package<VTubeStudioContext> } {
  if (list !== undefined) localStorage.setItem("vtube-studio-instances", typeof list === "string" ? list : JSON.stringify(list));
  const core = new Core();
  const pkg = core.registerPackage(() => createVTubeStudioPackage(openSocket, attemptLimit));
  packages.push(pkg);
  return { core, pkg };
}

const U = "ws://localhost:8001";
const suggestionsOf = (node: Node, id: string) => (node.input(id) as DataInput).fetchSuggestions!();
const state = (pkg: Package<VTubeStudioContext>, url = U) => pkg.ctx.instances.get(url)?.type;

describe("tokens", () => {
  it("asks VTube Studio for a token once, stores it, and uses it after a restart and after Connect", async () => {
    driveTimers();
    const first = start([{ url: U, password: null }]).pkg;
    expect(state(first)).toBe("connecting");
    // Stored instances connect from the next task on.
    await vi.advanceTimersByTimeAsync(0);
    await untilTrue(() => state(first) === "connected");
    expect(vts.tokenRequests).toEqual([{ pluginName: "Kestrolune", pluginDeveloper: "Kestrolune Inc." }]);
    expect(stored()).toEqual([{ url: U, password: "vts-token-1" }]);
    first.ctx.removeInstance(U);
    expect(stored()).toEqual([]);

    // A restart over the stored token authenticates without asking the user again.
    const second = start([{ url: U, password: "vts-token-1" }]).pkg;
    await vi.advanceTimersByTimeAsync(0);
    await untilTrue(() => state(second) === "connected");
    // VTube Studio quits: the socket's failure stops the client until "Connect".
    vts.dropSessions();
    await untilTrue(() => state(second) === "disconnected");
    second.ctx.addInstance(U);
    await untilTrue(() => state(second) === "connected");
    expect(vts.tokenRequests).toHaveLength(1);
    expect(stored()).toEqual([{ url: U, password: "vts-token-1" }]);
    // The replaced client's own retry, due 5 seconds after the drop, opens nothing.
    const sockets = opened.length;
    await vi.advanceTimersByTimeAsync(pastReopen);
    expect(opened).toHaveLength(sockets);
    expect(state(second)).toBe("connected");
    expect(vts.sessions.filter((s) => !s.closed)).toHaveLength(1);
  });

  it("a token VTube Studio no longer knows is replaced by a newly issued one", async () => {
    const { pkg } = start([{ url: U, password: "revoked" }]);
    await untilTrue(() => state(pkg) === "connected");
    expect(vts.tokenRequests).toHaveLength(1);
    expect(stored()).toEqual([{ url: U, password: "vts-token-1" }]);
  });
});

describe("instances", () => {
  it("adding one URL twice leaves one instance whose state the replaced client's close does not touch", async () => {
    const { pkg } = start();
    pkg.ctx.addInstance(U);
    await untilTrue(() => state(pkg) === "connected");
    const client = () => {
      const instance = pkg.ctx.instances.get(U);
      return instance?.type === "disconnected" ? undefined : instance?.ws;
    };
    const replaced = client();
    pkg.ctx.addInstance(U);
    expect(pkg.ctx.instances.size).toBe(1);
    expect(state(pkg)).toBe("connecting");
    expect(client()).not.toBe(replaced);
    await untilTrue(() => vts.sessions[0].closed);
    await untilTrue(() => state(pkg) === "connected");
    // Once the replaced socket is closed on this side too, its listeners have run.
    await untilTrue(() => opened[0].readyState === NodeWebSocket.CLOSED);
    expect(state(pkg)).toBe("connected");
    expect(stored()).toEqual([{ url: U, password: "vts-token-1" }]);
  });

  it("an unreachable URL is disconnected at once and not retried", async () => {
    driveTimers();
    const { pkg } = start();
    pkg.ctx.addInstance("ws://127.0.0.1:9");
    await untilTrue(() => state(pkg, "ws://127.0.0.1:9") === "disconnected");
    await vi.advanceTimersByTimeAsync(pastReopen);
    expect(state(pkg, "ws://127.0.0.1:9")).toBe("disconnected");
    expect(opened).toHaveLength(1);
  });

  it("a URL the page refuses shows as disconnected with the reason instead of throwing", () => {
    const core = new Core();
    const refusing = (url: string): WebSocket => {
      throw new SyntaxError(`The URL '${url}' is invalid.`);
    };
    const pkg = core.registerPackage(() => createVTubeStudioPackage(refusing));
    pkg.ctx.addInstance("not a url");
    expect(pkg.ctx.instances.get("not a url")).toEqual({
      type: "disconnected",
      reason: "The URL was refused: The URL 'not a url' is invalid.",
    });
  });

  it.each([
    // The socket never opens: the attempt's limit ends it.
    ["accepts TCP and never answers", startSilentTcpPeer, NodeWebSocket.CONNECTING, attemptLimit, "No answer within 0.5 s"],
    // Once open, the limit is off; the library gives its request 1 s.
    [
      "opens the WebSocket and never answers the API state request",
      startMuteWebSocketPeer,
      NodeWebSocket.OPEN,
      1_000,
      "The request timed out",
    ],
  ])("a peer that %s ends the attempt disconnected, and it is not retried", async (_, startPeer, socketState, endsAfterMs, reason) => {
    driveTimers();
    const peer = await startPeer();
    try {
      const { pkg } = start();
      pkg.ctx.addInstance(peer.url);
      await untilTrue(() => peer.accepted() === 1 && opened[0].readyState === socketState);
      await vi.advanceTimersByTimeAsync(endsAfterMs - 1);
      expect(state(pkg, peer.url)).toBe("connecting");
      await vi.advanceTimersByTimeAsync(1);
      await untilTrue(() => state(pkg, peer.url) === "disconnected");
      expect(connectionReason(pkg.ctx.instances.get(peer.url)!)).toMatch(new RegExp(`^${reason}`));
      await vi.advanceTimersByTimeAsync(pastReopen);
      expect(opened).toHaveLength(1);
      expect(peer.accepted()).toBe(1);
    } finally {
      await peer.close();
    }
  });

  it("a long stored list is listed at once and connected in the background, a few at a time, up to a limit", async () => {
    const peer = await startSilentTcpPeer();
    try {
      driveTimers();
      const urls = Array.from({ length: 300 }, (_, i) => `${peer.url}/${i}`);
      const setItem = vi.spyOn(Storage.prototype, "setItem");
      const { pkg } = start(urls.map((url) => ({ url, password: null })));
      setItem.mockClear();
      // Listed in order before anything connects; start-up writes nothing back.
      expect([...pkg.ctx.instances.keys()]).toEqual(urls);
      expect(opened).toHaveLength(0);
      expect(state(pkg, urls[startupConnectLimit - 1])).toBe("connecting");
      expect(pkg.ctx.instances.get(urls[startupConnectLimit])).toEqual({ type: "disconnected", reason: notStartedReason });
      // The silent peer holds each attempt for its whole limit: the first batch waits there.
      await vi.advanceTimersByTimeAsync(0);
      expect(opened).toHaveLength(startupConcurrency);
      await untilTrue(() => peer.accepted() === startupConcurrency);
      await vi.advanceTimersByTimeAsync(attemptLimit - 1);
      expect(opened).toHaveLength(startupConcurrency);
      await vi.advanceTimersByTimeAsync(1);
      expect(opened).toHaveLength(2 * startupConcurrency);
      // Each batch in turn, up to the limit.
      await vi.advanceTimersByTimeAsync(attemptLimit * Math.ceil(startupConnectLimit / startupConcurrency));
      expect(state(pkg, urls[startupConnectLimit - 1])).toBe("disconnected");
      expect(opened).toHaveLength(startupConnectLimit);
      expect(pkg.ctx.instances.get(urls[startupConnectLimit])).toEqual({ type: "disconnected", reason: notStartedReason });
      expect(setItem).not.toHaveBeenCalled();
    } finally {
      await peer.close();
    }
  }, 20_000);

  it("a stored instance waiting for the user to allow the plugin leaves its turn to the next", async () => {
    vts.holdTokenRequests = true;
    const urls = Array.from({ length: startupConcurrency + 1 }, (_, i) => `${vts.url}/${i}`);
    const { pkg } = start(urls.map((url) => ({ url, password: null })));
    await untilTrue(() => vts.tokenRequests.length === urls.length);
    expect(urls.map((url) => state(pkg, url))).toEqual(urls.map(() => "connecting"));
    vts.allowPending();
    await untilTrue(() => urls.every((url) => state(pkg, url) === "connected"));
  });

  it.each([
    ["not JSON", "[{url:"],
    ["not a list of instances", JSON.stringify({ url: U })],
  ])("a stored list that is %s loads nothing and stays in storage", (_what, text) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { pkg } = start(text);
    expect(pkg.ctx.instances.size).toBe(0);
    expect(localStorage.getItem("vtube-studio-instances")).toBe(text);
    expect(warn).toHaveBeenCalled();
  });
});

describe("nodes", () => {
  async function connected() {
    const { core, pkg } = start([{ url: U, password: null }]);
    await untilTrue(() => state(pkg) === "connected");
    return nodeGraph(pkg, core);
  }

  it("Get Hotkey List gives each hotkey its ID from hotkeyID; the structs keep only their fields", async () => {
    const place = await connected();
    expect((await runNode(place("Get Hotkey List")))[""]).toEqual([
      { name: "Wave", id: "h1", type: "TriggerAnimation", description: "Plays an animation", file: "wave.motion3.json" },
      { name: "", id: "h2", type: "ToggleExpression", description: "Toggles an expression", file: "smile.exp3.json" },
    ]);
    expect((await runNode(place("Expression State"))).expressions).toEqual([
      { name: "Smile", file: "smile.exp3.json", active: false },
      { name: "Angry", file: "angry.exp3.json", active: true },
    ]);
    expect((await runNode(place("Available Models"))).models).toEqual(vts.models);
  });

  it("the request nodes send their inputs, and a refused request fails with VTube Studio's message", async () => {
    const place = await connected();
    await runNode(place("Execute Hotkey", { id: "h1" }));
    await runNode(place("Load Model", { model: "m2" }));
    await runNode(place("Toggle Expression", { file: "smile.exp3.json", active: true }));
    expect(vts.calls.map((c) => [c.messageType, c.data])).toEqual([
      ["HotkeyTriggerRequest", { hotkeyID: "h1" }],
      ["ModelLoadRequest", { modelID: "m2" }],
      ["ExpressionActivationRequest", { expressionFile: "smile.exp3.json", active: true }],
    ]);
    await expect(runNode(place("Execute Hotkey", { id: "nope" }))).rejects.toThrow("No hotkey with this ID found.");
  });

  it("suggestions come from the named instance: model ids, expression files, and hotkey names that are not empty", async () => {
    const place = await connected();
    const fetched = (node: Node, id: string) => suggestionsOf(node, id);
    expect(await fetched(place("Load Model"), "model")).toEqual(["m1", "m2"]);
    expect(await fetched(place("Toggle Expression"), "file")).toEqual(["smile.exp3.json", "angry.exp3.json"]);
    expect(await fetched(place("Execute Hotkey"), "id")).toEqual(["Wave"]);
  });

  it("fail without an instance, and while the instance is still connecting", async () => {
    const empty = start();
    const placeNowhere = nodeGraph(empty.pkg, empty.core);
    await expect(runNode(placeNowhere("Execute Hotkey", { id: "h1" }))).rejects.toThrow("No VTube Studio instance available!");
    expect(await suggestionsOf(placeNowhere("Execute Hotkey"), "id")).toEqual([]);

    // The user has not yet allowed the plugin in VTube Studio.
    vts.holdTokenRequests = true;
    const { core, pkg } = start([{ url: U, password: null }]);
    const place = nodeGraph(pkg, core);
    await untilTrue(() => vts.tokenRequests.length === 1);
    await expect(runNode(place("Execute Hotkey", { id: "h1" }))).rejects.toThrow("VTube Studio instance not connected!");
    vts.allowPending();
    await untilTrue(() => state(pkg) === "connected");
    await runNode(place("Execute Hotkey", { id: "h1" }));
    expect(vts.calls).toHaveLength(1);
  });
});
