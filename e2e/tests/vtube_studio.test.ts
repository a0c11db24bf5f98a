import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { saveScreenshot, startApp, type RunningApp } from "../lib/app";
import {
  clickPanelButton,
  consoleErrors,
  openSettingsPanel,
  panelRowText,
  submitPanelForm,
  watchConsoleErrors,
} from "../lib/settingsPanel";
import { printedTexts, printOutputOpen, projectText, startWithProject } from "../lib/storedProject";
import { until } from "../lib/until";
import { endpointsHookBuilt } from "../standins/endpointsFile";
import { startVtubeStudio, vtubeStudioEndpoints, type VtubeStudioStandin } from "../standins/vtubeStudio";

// The VTube Studio package, on the real client library in the page, against the stand-in that
// the form's default URL (VTube Studio's port on this machine) is sent to.
const defaultUrl = "ws://localhost:8001";

let vts: VtubeStudioStandin;
let app: RunningApp;

beforeAll(async () => {
  if (!endpointsHookBuilt) return;
  vts = await startVtubeStudio();
  app = await startApp({ endpoints: vtubeStudioEndpoints(vts) });
});

afterAll(async () => {
  await app?.dispose();
  await vts?.close();
});

const storedList = () => app.session.execute<string | null>("return localStorage.getItem('vtube-studio-instances')");
const instanceResource = { pkg: "VTube Studio", type: "VTube Studio Instance", id: 50, name: "VTS", sourceId: defaultUrl };

/** On start: the hotkey list printed as JSON, and one hotkey triggered. */
const hotkeyGraph = projectText(
  "Hotkeys",
  [
    { id: 1, package: "Utils", schema: "Kestrolune Started" },
    { id: 2, package: "VTube Studio", schema: "Get Hotkey List", properties: { instance: 50 } },
    { id: 3, package: "JSON", schema: "To JSON" },
    { id: 4, package: "Utils", schema: "Stringify JSON" },
    { id: 5, package: "Utils", schema: "Print", defaultValues: { input: "" } },
    { id: 6, package: "VTube Studio", schema: "Execute Hotkey", properties: { instance: 50 }, defaultValues: { id: "h1" } },
  ],
  [
    [1, "exec", 2, "exec"],
    [2, "exec", 5, "exec"],
    [2, "", 3, "in"],
    [3, "out", 4, "in"],
    [4, "string", 5, "input"],
    [5, "exec", 6, "exec"],
  ],
  [instanceResource],
);

const connected = (row: string) => /\bConnected\b/.test(row);
const rowState = () => panelRowText(app, defaultUrl);

describe.skipIf(!endpointsHookBuilt)("VTube Studio in the running app (needs a host that reads its endpoint file)", () => {
  it("asks for a token once: not again after a restart, nor after Connect", async () => {
    await openSettingsPanel(app, "VTube Studio");
    // The form starts with VTube Studio's local URL.
    await submitPanelForm(app, "URL", null);
    await until(rowState, connected, "the instance connected", 20_000);
    expect(vts.tokenRequests).toEqual([{ pluginName: "Kestrolune", pluginDeveloper: "Kestrolune Inc." }]);
    const stored = await storedList();
    expect(JSON.parse(stored!)).toEqual([{ url: defaultUrl, password: vts.issuedTokens[0] }]);
    await saveScreenshot(app.session, "vtube-studio-connected");

    // A restart over the stored list runs the graph through the instance without asking again.
    await startWithProject(app, "Hotkeys", hotkeyGraph, { ...printOutputOpen, "vtube-studio-instances": stored! });
    const printed = await until(
      () => printedTexts(app),
      (texts) => texts.length > 0,
      "the printed hotkey list",
      20_000,
    );
    const hotkeys = JSON.parse(printed[0]) as Record<string, unknown>[];
    expect(hotkeys.map((h) => h.id)).toEqual(["h1", "h2"]);
    expect(hotkeys[0]).toEqual({
      name: "Wave",
      id: "h1",
      type: "TriggerAnimation",
      description: "Plays an animation",
      file: "wave.motion3.json",
    });
    await until(
      async () => vts.calls.filter((c) => c.messageType === "HotkeyTriggerRequest"),
      (calls) => calls.length === 1,
      "the triggered hotkey",
    );
    expect(vts.calls.find((c) => c.messageType === "HotkeyTriggerRequest")?.data).toEqual({ hotkeyID: "h1" });

    // VTube Studio quits: the instance stops; "Connect" brings it back with the stored token.
    vts.dropSessions();
    await openSettingsPanel(app, "VTube Studio");
    await until(rowState, (row) => row.includes("Disconnected"), "the dropped instance");
    await clickPanelButton(app, "Connect", defaultUrl);
    await until(rowState, connected, "the instance connected again", 20_000);
    expect(vts.tokenRequests).toHaveLength(1);
    expect(JSON.parse((await storedList())!)).toEqual([{ url: defaultUrl, password: vts.issuedTokens[0] }]);
  });

  it("Execute Hotkey fails while the instance waits for the user to allow the plugin", async () => {
    vts.holdTokenRequests = true;
    const before = vts.tokenRequests.length;
    const triggered = vts.calls.length;
    await startWithProject(app, "Hotkeys", hotkeyGraph, {
      ...printOutputOpen,
      "vtube-studio-instances": JSON.stringify([{ url: defaultUrl, password: null }]),
    });
    await watchConsoleErrors(app);
    await until(
      async () => vts.tokenRequests.length,
      (n) => n > before,
      "the plugin's token request",
    );
    // "Kestrolune Started" runs 5 seconds after start; the chain's first request fails.
    const errors = await until(
      () => consoleErrors(app),
      (lines) => lines.some((l) => l.includes("VTube Studio instance not connected!")),
      "the run's failure",
      20_000,
    );
    expect(errors.join("\n")).toContain("VTube Studio instance not connected!");
    expect(vts.calls.length).toBe(triggered);

    vts.allowPending();
    vts.holdTokenRequests = false;
    await openSettingsPanel(app, "VTube Studio");
    await until(rowState, connected, "the allowed instance", 20_000);
  });
});
