// The first node menu of a session, as the window shows it: after each of ten starts, the first
// right click on the canvas draws the menu, read from the X server with no further input, and
// the web view compiles no GPU program for it (under Mesa's software renderer each one held the
// menu's frame back; the first menu stayed undrawn for seconds).
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { freshFolders, removeFolders, startApp, type AppFolders } from "../lib/app";
import { backgroundOf, untilDrawn } from "../lib/drawn";
import { compiledSince, softwareRendering, watchPrograms } from "../lib/glPrograms";
import { rightClickOnScreen } from "../lib/input";
import { projectText, startWithProject } from "../lib/storedProject";
import { until } from "../lib/until";
import { topLevelWindows } from "../lib/x11";

const starts = 10;
let folders: AppFolders;

beforeAll(async () => {
  // Each start opens the project the first one stored: one empty graph.
  folders = freshFolders();
  const first = await startApp({ folders });
  try {
    await startWithProject(first, "first menu", projectText("first menu", [], []));
  } finally {
    await first.stop();
  }
}, 60_000);

afterAll(async () => {
  await removeFolders(folders);
});

it("draws the first node menu after each start at the first right click, compiling no GPU program for it", async () => {
  const software = softwareRendering();
  if (!software) console.warn("A GPU render node is present: the compiled programs are not checked.");
  const drawnAfter: number[] = [];
  for (let start = 0; start < starts; start++) {
    const programs = watchPrograms(join(folders.root, `programs-${start}`));
    const app = await startApp({ folders, env: programs.env });
    try {
      const run = <T>(script: string) => app.session.execute<T>(script);
      const canvas = await until(
        () =>
          run<{ x: number; y: number; right: number } | null>(
            "const r = document.querySelector('[data-testid=graph-canvas]')?.getBoundingClientRect(); return r ? { x: r.left, y: r.top, right: r.right } : null",
          ),
        Boolean,
        "the canvas",
        20_000,
      );
      const window = (await until(() => topLevelWindows().find((w) => w.title === "Kestrolune"), Boolean, "the window"))!;
      // Near the canvas's top-left, so the whole menu fits below and right of the click.
      const at = { x: canvas!.x + 40, y: canvas!.y + 40 };
      const menu = { x: at.x - 18, y: at.y - 18, width: 320, height: 480 };
      // Below the search field: the list's own background.
      const list = { x: menu.x + 8, y: menu.y + 60, width: menu.width - 16, height: menu.height - 70 };
      const menuColour = await backgroundOf(app.session, { classes: "bg-neutral-900" });
      const canvasColour = await backgroundOf(app.session, { selector: "[data-testid=graph-canvas]" });
      const onCanvas = { ...list, width: Math.min(list.width, canvas!.right - list.x) };
      await untilDrawn(window.id, onCanvas, canvasColour, "the canvas drawn where the menu will open", { share: 0.9 });

      const before = programs.compiled();
      await rightClickOnScreen(app.session, at);
      drawnAfter.push(await untilDrawn(window.id, list, menuColour, `the first node menu of start ${start + 1} drawn`));
      expect(await run<boolean>("return document.querySelector('[data-testid=schema-menu]') !== null")).toBe(true);
      if (software) expect(compiledSince(programs, before)).toEqual([]);
    } finally {
      await app.stop();
    }
  }
  drawnAfter.sort((a, b) => a - b);
  console.log(
    `first menu drawn ${Math.round(drawnAfter[0]!)} / ${Math.round(drawnAfter[drawnAfter.length >> 1]!)} / ${Math.round(drawnAfter.at(-1)!)} ms after the click (min / median / max of ${starts} starts, the click's own round trip included)`,
  );
}, 300_000);
