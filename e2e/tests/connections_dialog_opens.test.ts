// The Connections dialog at the first real click on its plug icon, twenty times right after a
// node was deleted with the Delete key and twenty times right after the window lost and regained
// the keyboard focus: each time the window shows the dialog (read from the X server, with no
// further input) and the web view compiles no GPU program for it. Under Mesa's software
// renderer such programs held the dialog's frame back for seconds, so the click seemed to do
// nothing.
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";
import { backgroundOf, untilDrawn, type Box } from "../lib/drawn";
import { compiledSince, softwareRendering, watchPrograms, type ProgramWatch } from "../lib/glPrograms";
import { centerOf, clickOnScreen, pressKeysOnScreen } from "../lib/input";
import { projectText, startWithProject } from "../lib/storedProject";
import { until } from "../lib/until";
import { takeFocusAway, topLevelWindows, type XWindow } from "../lib/x11";

const rounds = 20;
const software = softwareRendering();
let app: RunningApp;
let programs: ProgramWatch;
let window: XWindow;
/** The middle of the window, where the dialog's own background shows. */
let middle: Box;
let dialogColour: number;
const drawnAfter: Record<string, number[]> = {};

const run = <T>(script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const exists = (selector: string) => run<boolean>("return document.querySelector(arguments[0]) !== null", selector);

/**
 * Twenty Print nodes down the canvas's left edge, each 30 px below the one before: every header
 * shows once the nodes above it are gone, and the middle of the window stays empty.
 */
function nodesProject(): string {
  const nodes = Array.from({ length: rounds }, (_, i) => ({
    id: i + 1,
    package: "Utils",
    schema: "Print",
    position: [0, i * 30] as [number, number],
  }));
  return projectText("nodes", nodes, []);
}

beforeAll(async () => {
  const started = await startApp();
  programs = watchPrograms(join(started.folders.root, "programs"));
  await started.stop();
  app = await startApp({ folders: started.folders, env: programs.env });
  await app.session.command("POST", "/window/rect", { width: 1200, height: 800 });
  await startWithProject(app, "nodes", nodesProject());
  window = (await until(() => topLevelWindows().find((w) => w.title === "Kestrolune"), Boolean, "the window"))!;
  const size = await run<{ width: number; height: number }>("return { width: innerWidth, height: innerHeight }");
  middle = { x: size.width / 2 - 80, y: size.height / 2 - 80, width: 160, height: 160 };
  dialogColour = await backgroundOf(app.session, { classes: "bg-background" });
}, 90_000);

afterAll(async () => {
  for (const [when, times] of Object.entries(drawnAfter)) {
    times.sort((a, b) => a - b);
    console.log(
      `dialog drawn ${Math.round(times[0]!)} / ${Math.round(times[times.length >> 1]!)} / ${Math.round(times.at(-1)!)} ms after the click ${when} (min / median / max, the click's own round trip included)`,
    );
  }
  await app?.dispose();
});

/** One click on the plug icon: the dialog shows at once and closes again with Escape. */
async function openConnections(when: string): Promise<void> {
  const before = programs.compiled();
  await clickOnScreen(app.session, await centerOf(app.session, '[title="Connections"]'));
  (drawnAfter[when] ??= []).push(await untilDrawn(window.id, middle, dialogColour, `the Connections dialog drawn ${when}`));
  expect(await exists('[role="dialog"]')).toBe(true);
  if (software) expect(compiledSince(programs, before)).toEqual([]);
  await pressKeysOnScreen(app.session, ["Escape"]);
  await untilDrawn(window.id, middle, dialogColour, "the dialog gone from the window", { gone: true });
  expect(await exists('[role="dialog"]')).toBe(false);
}

describe("the Connections dialog opens at the first click", () => {
  it("right after a node was deleted with the Delete key", async () => {
    if (!software) console.warn("A GPU render node is present: the compiled programs are not checked.");
    for (let node = 1; node <= rounds; node++) {
      const header = `[data-node-header="${node}"]`;
      await clickOnScreen(app.session, await centerOf(app.session, header));
      await until(() => exists('[data-section="Node Info"]'), Boolean, `node ${node} selected`);
      await pressKeysOnScreen(app.session, ["Delete"]);
      await until(
        () => exists(header),
        (there) => !there,
        `node ${node} deleted`,
      );
      await openConnections("after a Delete");
    }
  });

  it("right after the window lost and regained the keyboard focus", async () => {
    const focused = () => run<boolean>("return document.hasFocus()");
    for (let round = 0; round < rounds; round++) {
      const away = await takeFocusAway(window.id);
      await until(focused, (has) => !has, "the focus gone from the page");
      await away.giveBack();
      await until(focused, Boolean, "the focus back in the page");
      await openConnections("after a focus change");
    }
  });
});
