import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WebSocket as NodeWebSocket } from "ws";
import { Core, None, Some, type Node, type Package } from "@kestrolune/engine";
import { createGoXLRPackage } from "../../src/goxlr";
import type { GoXLRContext } from "../../src/goxlr/context";
import { notConnected } from "../../src/goxlr/nodes";
import { mixerStatus, startGoXLR, type GoXLRStandin } from "../../../../e2e/standins/goxlr";
import { nodeGraph, runNode } from "../shared/runNodes";

const pinNames = (node: Node) => ({
  inputs: node.state.inputs.map((p) => [p.id, p.name ?? null]),
  outputs: node.state.outputs.map((p) => [p.id, p.name ?? null]),
});

// The package against the GoXLR stand-in over the ws client.
let goxlr: GoXLRStandin;
beforeEach(async () => {
  goxlr = await startGoXLR();
  localStorage.clear();
});
afterEach(async () => {
  await goxlr.close();
  vi.restoreAllMocks();
});
vi.setConfig({ testTimeout: 30_000 });

const openSocket = (url: string) => new NodeWebSocket(url) as unknown as WebSocket;
const waitFor = (check: () => boolean) => vi.waitUntil(check, { timeout: 20_000, interval: 10 });

function start(storedUrl?: string) {
  if (storedUrl !== undefined) localStorage.setItem("GoXLR_WS", storedUrl);
  const core = new Core();
  const pkg = core.registerPackage(() => createGoXLRPackage(openSocket)) as Package<GoXLRContext>;
  return { core, pkg, ctx: pkg.ctx, place: nodeGraph(pkg, core) };
}

const muteB = (place: (schema: string, defaults?: Record<string, unknown>) => Node) =>
  place("Mute Slider", { Slider: { variant: "B" }, muteState: true });

describe("the GoXLR package", () => {
  it("declares its event nodes, enums and command nodes in order", () => {
    const { pkg, place } = start();
    expect([...pkg.schemas.keys()]).toEqual([
      "Level Change",
      "Button State",
      "Dial State",
      "Channel Mute State",
      "Mute Slider",
      "Set Microphone Type",
      "Set Reverb Amount",
      "Set Echo Amount",
      "Set Pitch Amount",
      "Set Gender Amount",
      "Set FX State",
      "Set FX Preset",
      "Set Route State",
    ]);
    expect([...pkg.enums.keys()]).toEqual(["Sliders", "Mic Type", "Presets", "Inputs", "Outputs"]);
    expect(pinNames(muteB(place)).inputs).toEqual([
      ["exec", null],
      ["Slider", "Slider"],
      ["muteState", "Mute State"],
    ]);
    expect(pinNames(place("Set Gender Amount")).inputs).toEqual([
      ["exec", null],
      ["amount", "(%)"],
    ]);
    expect(pinNames(place("Level Change")).outputs).toEqual([
      ["exec", null],
      ["channel", "Channel"],
      ["value", "Value"],
    ]);
  });

  it("connects to the stored URL, asks for the status once, and addresses the first mixer", async () => {
    goxlr.status = mixerStatus("S1", "S2");
    const { ctx, place } = start(JSON.stringify(goxlr.url));
    await waitFor(() => ctx.state().type === "connected" && ctx.mixerID() !== undefined);
    expect(goxlr.received()).toEqual([{ id: 0, data: "GetStatus" }]);
    expect(ctx.mixerID()).toBe("S1");

    await runNode(muteB(place));
    await runNode(place("Set Route State", { input: { variant: "Music" }, output: { variant: "LineOut" }, state: false }));
    await runNode(place("Set FX Preset", { preset: { variant: "Preset4" } }));
    await runNode(place("Set Reverb Amount", { amount: 40 }));
    await waitFor(() => goxlr.received().length === 5);
    expect(goxlr.connections[0].texts.slice(1)).toEqual([
      '{"id":0,"data":{"Command":["S1",{"SetFaderMuteState":["B","MutedToX"]}]}}',
      '{"id":0,"data":{"Command":["S1",{"SetRouter":["Music","LineOut",false]}]}}',
      '{"id":0,"data":{"Command":["S1",{"SetActiveEffectPreset":"Preset4"}]}}',
      '{"id":0,"data":{"Command":["S1",{"SetReverbAmount":40}]}}',
    ]);
  });

  it("fails commands until a status has arrived", async () => {
    goxlr.status = { mixers: {} };
    const { ctx, place } = start(JSON.stringify(goxlr.url));
    await waitFor(() => goxlr.received().length === 1);
    expect(ctx.state().type).toBe("connected");
    await expect(runNode(muteB(place))).rejects.toThrow(notConnected);
    expect(goxlr.received()).toHaveLength(1);
  });

  it("runs event nodes on patches: a level change drives a command with the rounded level", async () => {
    const { ctx, place } = start(JSON.stringify(goxlr.url));
    await waitFor(() => ctx.mixerID() === "S1");
    const level = place("Level Change");
    const reverb = place("Set Reverb Amount", { amount: 0 });
    const graph = level.graph;
    expect(graph.connectPins(level.output("exec")!, reverb.input("exec")!)).toBeTruthy();
    expect(graph.connectPins(level.output("value")!, reverb.input("amount")!)).toBeTruthy();

    goxlr.patch([
      { op: "remove", path: "/mixers/S1/levels/volumes/Mic" },
      { op: "replace", path: "/mixers/S1/levels/volumes/Chat", value: 49.6 },
    ]);
    await waitFor(() => goxlr.received().length === 2);
    expect(goxlr.received()[1]).toEqual({ id: 0, data: { Command: ["S1", { SetReverbAmount: 50 }] } });
  });

  it("follows a connection that closes by itself; submitting the same URL reconnects", async () => {
    const { ctx, place } = start(JSON.stringify(goxlr.url));
    await waitFor(() => ctx.mixerID() === "S1");
    goxlr.dropAll();
    await waitFor(() => ctx.state().type === "disconnected");
    expect(ctx.state()).toEqual({ type: "disconnected", reason: expect.stringContaining("closed") });
    await expect(runNode(muteB(place))).rejects.toThrow(notConnected);

    ctx.setUrl(Some(goxlr.url));
    await waitFor(() => ctx.mixerID() === "S1" && goxlr.connections.length === 2);
    await runNode(muteB(place));
    await waitFor(() => goxlr.received(goxlr.connections[1]).length === 2);
  });

  it("the replaced socket's close leaves the new connection alone", async () => {
    const { ctx } = start(JSON.stringify(goxlr.url));
    await waitFor(() => ctx.mixerID() === "S1");
    ctx.setUrl(Some(`${goxlr.url}?second`));
    await waitFor(() => goxlr.connections[0].closed && ctx.mixerID() === "S1");
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(ctx.state().type).toBe("connected");
    expect(goxlr.connections.map((c) => c.closed)).toEqual([true, false]);
  });

  it("a stored URL the socket refuses leaves the package disconnected with the reason", () => {
    const { ctx } = start(JSON.stringify("localhost:14564"));
    expect(ctx.url()).toEqual(Some("localhost:14564"));
    expect(ctx.state()).toEqual({ type: "disconnected", reason: expect.stringMatching(/^The URL was refused: ./) });
  });

  it("a server that is not there ends in disconnected, not connecting", async () => {
    const url = goxlr.url;
    await goxlr.close();
    const { ctx } = start(JSON.stringify(url));
    await waitFor(() => ctx.state().type === "disconnected");
    expect(ctx.state()).toEqual({ type: "disconnected", reason: expect.stringContaining("Could not connect") });
  });

  it("disconnecting closes the socket and removes the key; stored text that is not a JSON string is left alone", async () => {
    const { ctx } = start(JSON.stringify(goxlr.url));
    await waitFor(() => ctx.state().type === "connected");
    ctx.setUrl(None);
    expect(ctx.state()).toEqual({ type: "disconnected" });
    expect(localStorage.getItem("GoXLR_WS")).toBeNull();
    await waitFor(() => goxlr.connections[0].closed);

    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const second = start("42");
    expect(second.ctx.url()).toEqual(None);
    expect(localStorage.getItem("GoXLR_WS")).toBe("42");
    expect(warn).toHaveBeenCalledWith(expect.stringContaining('"GoXLR_WS"'));
  });
});
