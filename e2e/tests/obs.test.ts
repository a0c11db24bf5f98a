import OBSWebSocket from "obs-websocket-js/json";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { startObs, type RealObs } from "../lib/obs";
import { addObsInstance, captureConsole, consoleLines, obsRowState, openObsPanel } from "../lib/obsPanel";
import { printedTexts, printOutputOpen, projectText, startWithProject } from "../lib/storedProject";
import { until } from "../lib/until";

// Debian's OBS Studio, headless on the test display, with its WebSocket server behind a
// password, driven by the real app. Without OBS the tests say why and are skipped.
const started = await startObs();
const unavailable = "unavailable" in started ? started.unavailable : undefined;
if (unavailable) console.warn(`OBS cannot run here, so its end-to-end tests are skipped: ${unavailable}`);
const obs = started as RealObs;

let app: RunningApp;

beforeAll(async () => {
  if (unavailable) return;
  app = await startApp();
});

afterAll(async () => {
  await app?.dispose();
  if (!unavailable) await obs.dispose();
});

/** OBS's scene names, asked by a client of our own. */
async function sceneNames(): Promise<string[]> {
  const client = new OBSWebSocket();
  await client.connect(obs.url, obs.password);
  const { scenes } = await client.call("GetSceneList");
  await client.disconnect();
  return scenes.map((scene) => String(scene.sceneName));
}

const requestGraph = () =>
  projectText(
    "OBS Requests",
    [
      { id: 1, package: "Utils", schema: "Kestrolune Started" },
      { id: 2, package: "OBS Websocket", schema: "Get Scene List", properties: { instance: 10 } },
      { id: 3, package: "Utils", schema: "Print", defaultValues: { input: "" } },
      {
        id: 4,
        package: "OBS Websocket",
        schema: "Create Scene",
        properties: { instance: 10 },
        defaultValues: { sceneName: "Made By Graph" },
      },
      { id: 5, package: "OBS Websocket", schema: "Get OBS Version", properties: { instance: 10 } },
      { id: 6, package: "Utils", schema: "Print", defaultValues: { input: "" } },
    ],
    [
      [1, "exec", 2, "exec"],
      [2, "exec", 3, "exec"],
      [2, "currentProgramSceneName", 3, "input"],
      [3, "exec", 4, "exec"],
      [4, "exec", 5, "exec"],
      [5, "exec", 6, "exec"],
      [5, "obsWebSocketVersion", 6, "input"],
    ],
    [{ pkg: "OBS Websocket", type: "OBS Instance", id: 10, name: "OBS", sourceId: obs.url }],
  );

describe.skipIf(unavailable !== undefined)("OBS Websocket against Debian's OBS", () => {
  it("connects an instance added in the Connections dialog", async () => {
    await openObsPanel(app);
    await addObsInstance(app, obs.url, obs.password);
    await until(
      () => obsRowState(app, obs.url),
      (state) => state === "Connected",
      "the instance connected",
    );
    await saveScreenshot(app.session, "obs-connected");
  });

  it("runs a graph that asks OBS for its scenes, makes one and reads its version", async () => {
    const instances = JSON.stringify([{ url: obs.url, password: obs.password }]);
    await startWithProject(app, "OBS Requests", requestGraph(), { ...printOutputOpen, "obs-instances": instances });
    const printed = await until(
      () => printedTexts(app),
      (texts) => texts.length >= 2,
      "the graph's prints",
      20_000,
    );
    expect(printed).toEqual(["5.1.0", "Scene"]);
    expect(await sceneNames()).toContain("Made By Graph");
  });

  it("shows a wrong password as refused and retries", async () => {
    await captureConsole(app);
    await openObsPanel(app);
    const url = obs.url.replace("127.0.0.1", "localhost");
    await addObsInstance(app, url, "wrong");
    await until(
      () => obsRowState(app, url),
      (state) => state?.startsWith("Disconnected") === true,
      "the refused instance",
    );
    const lines = await until(
      () => consoleLines(app),
      (l) => l.includes("disconnect running"),
      "a retry",
      15_000,
    );
    expect(lines).toContain("disconnect running");
    expect(await obsRowState(app, url)).toBe("Disconnected (OBS refused the password)Connect");
    // The password is a secret: it is never written to the console.
    expect((await consoleLines(app)).join("\n")).not.toContain(obs.password);
  });

  it("reconnects at the first retry once OBS is back", async () => {
    await until(
      () => obsRowState(app, obs.url),
      (state) => state === "Connected",
      "the stored instance connected",
    );
    await obs.stop();
    await until(
      () => obsRowState(app, obs.url),
      (state) => state?.startsWith("Disconnected") === true,
      "the lost connection",
    );
    await obs.start();
    const back = Date.now();
    await until(
      () => obsRowState(app, obs.url),
      (state) => state === "Connected",
      "the reconnection",
      13_000,
    );
    expect(Date.now() - back).toBeLessThan(12_000);
  });

  it("fires Scene Created for scenes made in OBS and Connection Opened on each connect, also after OBS restarts", async () => {
    const eventGraph = projectText(
      "OBS Events",
      [
        { id: 1, package: "OBS Websocket", schema: "Scene Created", properties: { instance: 10 } },
        { id: 2, package: "Utils", schema: "Print", defaultValues: { input: "" } },
        { id: 3, package: "OBS Websocket", schema: "Connection Opened", properties: { instance: 10 } },
        { id: 4, package: "Utils", schema: "Print", defaultValues: { input: "opened" } },
        // A second graph makes the scene and stops a stream that does not run.
        { id: 5, package: "Utils", schema: "Kestrolune Started", graph: 1 },
        {
          id: 6,
          package: "OBS Websocket",
          schema: "Create Scene",
          properties: { instance: 10 },
          defaultValues: { sceneName: "From Graph" },
          graph: 1,
        },
        { id: 7, package: "OBS Websocket", schema: "Stop Stream", properties: { instance: 10 }, graph: 1 },
      ],
      [
        [1, "exec", 2, "exec"],
        [1, "sceneName", 2, "input"],
        [3, "exec", 4, "exec"],
        [5, "exec", 6, "exec"],
        [6, "exec", 7, "exec"],
      ],
      [{ pkg: "OBS Websocket", type: "OBS Instance", id: 10, name: "OBS", sourceId: obs.url }],
    );
    const instances = JSON.stringify([{ url: obs.url, password: obs.password }]);
    await startWithProject(app, "OBS Events", eventGraph, { ...printOutputOpen, "obs-instances": instances });
    await captureConsole(app);
    const count = (texts: string[], text: string) => texts.filter((t) => t === text).length;
    await until(
      () => printedTexts(app),
      (texts) => texts.includes("From Graph") && count(texts, "opened") === 1,
      "the new scene and the opening",
      20_000,
    );
    // "Stop Stream" goes on at once; OBS's refusal (no stream runs) reaches the console.
    const lines = await until(
      () => consoleLines(app),
      (l) => l.some((line) => line.includes("StopStream (code 501")),
      "Stop Stream's refusal",
      10_000,
    );
    expect(lines.filter((line) => line.includes("StopStream"))).toHaveLength(1);

    await obs.stop();
    await obs.start();
    await until(
      () => printedTexts(app),
      (texts) => count(texts, "opened") === 2,
      "the second opening",
      15_000,
    );
    const client = new OBSWebSocket();
    await client.connect(obs.url, obs.password);
    await client.call("CreateScene", { sceneName: "After Restart" });
    await client.disconnect();
    await until(
      () => printedTexts(app),
      (texts) => texts.includes("After Restart"),
      "the scene made after the restart",
    );
  });
});
