import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { showConnectionsTab, untilPanel } from "../lib/connections";
import { projectText, startWithProject } from "../lib/storedProject";
import { until } from "../lib/until";
import { startSpeakerBot } from "../standins/speakerBot";
import type { SocketStandin } from "../standins/webSocket";

// The SpeakerBot package in the running app against SpeakerBot's stand-in.
let speakerBot: SocketStandin;
let app: RunningApp;

beforeAll(async () => {
  speakerBot = await startSpeakerBot();
  app = await startApp();
});

afterAll(async () => {
  await app?.dispose();
  await speakerBot?.close();
});

describe("SpeakerBot in the running app", () => {
  it("sends each request as the exact compact JSON, keys in order", async () => {
    const chain = [
      { schema: "SpeakerBot Speak", defaultValues: { voice: "Brian", message: "Hello chat" } },
      { schema: "SpeakerBot Stop Current" },
      { schema: "SpeakerBot Toggle TTS", defaultValues: { state: true } },
      { schema: "SpeakerBot Events Toggle", defaultValues: { state: false } },
      { schema: "SpeakerBot Queue Toggle", defaultValues: { state: false } },
      { schema: "SpeakerBot Queue Clear" },
    ];
    const project = projectText(
      "Speech",
      [
        { id: 1, package: "Utils", schema: "Kestrolune Started" },
        ...chain.map((node, index) => ({ id: index + 2, package: "SpeakerBot", ...node })),
      ],
      chain.map((_, index) => [index + 1, "exec", index + 2, "exec"] as [number, string, number, string]),
    );
    await startWithProject(app, "Speech", project, { SpeakerBotPort: JSON.stringify(speakerBot.url) });
    // "Kestrolune Started" runs the chain five seconds after the start.
    const connection = await until(
      async () => speakerBot.connections.at(-1),
      (c) => (c?.texts.length ?? 0) >= chain.length,
      "the six requests",
      20_000,
    );
    expect(connection!.texts).toEqual([
      '{"voice":"Brian","message":"Hello chat","id":"Kestrolune","request":"Speak"}',
      '{"id":"Kestrolune","request":"Stop"}',
      '{"id":"Kestrolune","request":"Enable"}',
      '{"id":"Kestrolune","request":"Events","state":"off"}',
      '{"id":"Kestrolune","request":"Resume"}',
      '{"id":"Kestrolune","request":"Clear"}',
    ]);
  });

  it('a stored "localhost:7580" lets the app start and shows why it is not connected', async () => {
    await startWithProject(app, "No Scheme", projectText("No Scheme", [{ id: 1, package: "Utils", schema: "Kestrolune Started" }], []), {
      SpeakerBotPort: JSON.stringify("localhost:7580"),
    });
    await showConnectionsTab(app, "SpeakerBot");
    const shown = await untilPanel(app, (text) => text.includes("Disconnected"), "the form with the reason");
    expect(shown).toMatch(/Socket API\s+Disconnected \(The URL was refused: .+\)\s+Submit/);
    expect(await app.session.execute("return document.querySelector('[role=tabpanel] input')?.placeholder")).toBe("Speakerbot WS URL");
    expect(await app.session.execute("return localStorage.getItem('SpeakerBotPort')")).toBe('"localhost:7580"');
    await saveScreenshot(app.session, "speakerbot-refused-url");
  });
});
