import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { showConnectionsTab, untilPanel, watchRunFailures } from "../lib/connections";
import { typeInto } from "../lib/input";
import { printedTexts, printOutputOpen, projectText, startWithProject } from "../lib/storedProject";
import { until } from "../lib/until";
import { mixerStatus, startGoXLR, type GoXLRStandin } from "../standins/goxlr";
import type { SocketConnection } from "../standins/webSocket";

// The GoXLR package in the running app against the GoXLR utility's stand-in.
let goxlr: GoXLRStandin;
let app: RunningApp;

beforeAll(async () => {
  goxlr = await startGoXLR();
  goxlr.status = mixerStatus("S1", "S2");
  app = await startApp();
});

afterAll(async () => {
  await app?.dispose();
  await goxlr?.close();
});

const storedUrl = () => ({ GoXLR_WS: JSON.stringify(goxlr.url) });
const muteB = { Slider: { variant: "B" }, muteState: true };

async function nextConnection(after: number): Promise<SocketConnection> {
  await until(async () => goxlr.connections.length > after, Boolean, "a connection to the utility", 30_000);
  return goxlr.connections[after];
}

describe("GoXLR in the running app", () => {
  it("asks for the status once; a level patch runs Level Change with the rounded value; a button mutes slider B", async () => {
    const before = goxlr.connections.length;
    const project = projectText(
      "Mixer",
      [
        { id: 1, package: "GoXLR", schema: "Level Change" },
        { id: 2, package: "Utils", schema: "Int to String", defaultValues: { int: 0 } },
        { id: 3, package: "Utils", schema: "Print", defaultValues: { input: "" } },
        { id: 4, package: "GoXLR", schema: "Button State", position: [0, 300] },
        { id: 5, package: "GoXLR", schema: "Mute Slider", defaultValues: muteB, position: [250, 300] },
      ],
      [
        [1, "exec", 3, "exec"],
        [1, "value", 2, "int"],
        [2, "string", 3, "input"],
        [4, "exec", 5, "exec"],
      ],
    );
    await startWithProject(app, "Mixer", project, { ...printOutputOpen, ...storedUrl() });
    const connection = await nextConnection(before);
    await until(
      async () => connection.texts.length,
      (n) => n > 0,
      "the status request",
    );
    // Time for a second request, were one sent.
    await new Promise((resolve) => setTimeout(resolve, 500));
    expect(connection.texts).toEqual(['{"id":0,"data":"GetStatus"}']);

    goxlr.patch([
      { op: "remove", path: "/mixers/S1/levels/volumes/Mic" },
      { op: "replace", path: "/mixers/S1/levels/volumes/Chat", value: 49.6 },
    ]);
    expect(
      await until(
        () => printedTexts(app),
        (texts) => texts.length > 0,
        "the printed level",
      ),
    ).toEqual(["50"]);

    goxlr.patch([{ op: "replace", path: "/mixers/S1/button_down/Fader1Mute", value: true }]);
    await until(
      async () => connection.texts.length,
      (n) => n > 1,
      "the mute command",
    );
    expect(connection.texts.slice(1)).toEqual(['{"id":0,"data":{"Command":["S1",{"SetFaderMuteState":["B","MutedToX"]}]}}']);

    await showConnectionsTab(app, "GoXLR");
    await untilPanel(app, (text) => text.includes("Disconnect"), "the connected panel");
    await saveScreenshot(app.session, "goxlr-connected");
  });

  it("a utility that goes away brings the form back and fails commands; submitting the URL again reconnects", async () => {
    goxlr.dropOnStatusRequest = true;
    const before = goxlr.connections.length;
    const project = projectText(
      "Gone",
      [
        { id: 1, package: "Utils", schema: "Kestrolune Started" },
        { id: 2, package: "GoXLR", schema: "Mute Slider", defaultValues: muteB },
      ],
      [[1, "exec", 2, "exec"]],
    );
    await startWithProject(app, "Gone", project, storedUrl());
    const failures = await watchRunFailures(app);
    const dropped = await nextConnection(before);
    await until(async () => dropped.closed, Boolean, "the dropped connection");

    await showConnectionsTab(app, "GoXLR");
    const shown = await untilPanel(app, (text) => text.includes("Disconnected"), "the form with the reason");
    expect(shown).toMatch(/Socket API\s+Disconnected \(The connection closed\)\s+Submit/);
    // "Kestrolune Started" runs five seconds after the start.
    await until(failures, (f) => f.some((text) => text.includes("GoXLR is not connected")), "the command's failure", 15_000);
    expect(dropped.texts).toEqual(['{"id":0,"data":"GetStatus"}']);

    goxlr.dropOnStatusRequest = false;
    await typeInto(app.session, '[role=tabpanel] input[placeholder="GoXLR WS Url"]', `${goxlr.url}\uE007`);
    const again = await nextConnection(before + 1);
    await untilPanel(app, (text) => text.includes("Disconnect"), "the reconnected panel");
    await until(
      async () => again.texts,
      (texts) => texts.length === 1,
      "the new connection's status request",
    );
    await saveScreenshot(app.session, "goxlr-reconnected");
  });
});
