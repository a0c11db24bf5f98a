import { afterAll, expect, it } from "vitest";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { freshFolders, startApp, type RunningApp } from "../lib/app";
import { topLevelWindows } from "../lib/x11";

const folders = freshFolders();
let app: RunningApp | undefined;

afterAll(async () => {
  await app?.dispose();
});

it("restarting the app restores a moved and resized window", async () => {
  app = await startApp({ folders });
  expect(await app.session.windowRect()).toMatchObject({ width: 800, height: 600 });
  await app.session.command("POST", "/window/rect", { x: 120, y: 90, width: 640, height: 480 });
  await new Promise((r) => setTimeout(r, 300));
  expect(await app.session.windowRect()).toMatchObject({ x: 120, y: 90, width: 640, height: 480 });
  await app.stop();

  const stateFile = join(folders.data, "app.kestrolune.desktop", ".window-state");
  expect(existsSync(stateFile)).toBe(true);
  expect(JSON.parse(readFileSync(stateFile, "utf8")).main).toMatchObject({ x: 120, y: 90, width: 640, height: 480 });

  app = await startApp({ folders });
  expect(await app.session.windowRect()).toMatchObject({ x: 120, y: 90, width: 640, height: 480 });
  const window = topLevelWindows().find((w) => w.title === "Kestrolune");
  expect(window).toMatchObject({ width: 640, height: 480 });
});
