import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WebSocket as NodeWebSocket } from "ws";
import { Core, Some, type Package } from "@kestrolune/engine";
import { createSpeakerBotPackage } from "../../src/speakerbot";
import type { SpeakerBotContext } from "../../src/speakerbot/context";
import { notConnected } from "../../src/speakerbot/package";
import { startSpeakerBot } from "../../../../e2e/standins/speakerBot";
import type { SocketStandin } from "../../../../e2e/standins/webSocket";
import { nodeGraph, runNode } from "../shared/runNodes";

// The package against the SpeakerBot stand-in over the ws client.
let speakerBot: SocketStandin;
beforeEach(async () => {
  speakerBot = await startSpeakerBot();
  localStorage.clear();
  vi.spyOn(console, "log").mockImplementation(() => undefined);
});
afterEach(async () => {
  await speakerBot.close();
  vi.restoreAllMocks();
});
vi.setConfig({ testTimeout: 30_000 });

const openSocket = (url: string) => new NodeWebSocket(url) as unknown as WebSocket;
const waitFor = (check: () => boolean) => vi.waitUntil(check, { timeout: 20_000, interval: 10 });

function start(storedUrl?: string) {
  if (storedUrl !== undefined) localStorage.setItem("SpeakerBotPort", storedUrl);
  const core = new Core();
  const pkg = core.registerPackage(() => createSpeakerBotPackage(openSocket)) as Package<SpeakerBotContext>;
  return { pkg, ctx: pkg.ctx, place: nodeGraph(pkg, core) };
}

describe("the SpeakerBot package", () => {
  it("sends each request as compact JSON with its keys in order", async () => {
    const { pkg, ctx, place } = start(JSON.stringify(speakerBot.url));
    await waitFor(() => ctx.state().type === "connected");
    const runs: [string, Record<string, unknown>, string][] = [
      [
        "SpeakerBot Speak",
        { voice: "Brian", message: 'say "hi"' },
        '{"voice":"Brian","message":"say \\"hi\\"","id":"Kestrolune","request":"Speak"}',
      ],
      ["SpeakerBot Stop Current", {}, '{"id":"Kestrolune","request":"Stop"}'],
      ["SpeakerBot Toggle TTS", { state: true }, '{"id":"Kestrolune","request":"Enable"}'],
      ["SpeakerBot Toggle TTS", { state: false }, '{"id":"Kestrolune","request":"Disable"}'],
      ["SpeakerBot Events Toggle", { state: true }, '{"id":"Kestrolune","request":"Events","state":"on"}'],
      ["SpeakerBot Events Toggle", { state: false }, '{"id":"Kestrolune","request":"Events","state":"off"}'],
      ["SpeakerBot Queue Toggle", { state: true }, '{"id":"Kestrolune","request":"Pause"}'],
      ["SpeakerBot Queue Toggle", { state: false }, '{"id":"Kestrolune","request":"Resume"}'],
      ["SpeakerBot Queue Clear", {}, '{"id":"Kestrolune","request":"Clear"}'],
    ];
    for (const [schema, inputs] of runs) await runNode(place(schema, inputs));
    await waitFor(() => speakerBot.connections[0].texts.length === runs.length);
    expect(speakerBot.connections[0].texts).toEqual(runs.map(([, , text]) => text));
    expect([...pkg.schemas.keys()]).toEqual([...new Set(runs.map(([schema]) => schema))]);
  });

  it("fails with its text while not connected, also after SpeakerBot went away", async () => {
    const { ctx, place } = start();
    await expect(runNode(place("SpeakerBot Queue Clear"))).rejects.toThrow(notConnected);

    ctx.setUrl(Some(speakerBot.url));
    await waitFor(() => ctx.state().type === "connected");
    speakerBot.dropAll();
    await waitFor(() => ctx.state().type === "disconnected");
    await expect(runNode(place("SpeakerBot Stop Current"))).rejects.toThrow(notConnected);
  });

  it('a stored "localhost:7580" leaves the package disconnected with the reason', () => {
    const { ctx } = start(JSON.stringify("localhost:7580"));
    expect(ctx.state()).toEqual({ type: "disconnected", reason: expect.stringMatching(/^The URL was refused: ./) });
  });
});
