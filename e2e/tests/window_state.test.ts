import { afterEach, describe, expect, it } from "vitest";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { freshFolders, startApp, type AppFolders, type RunningApp } from "../lib/app";
import { appPid } from "../lib/app_process";
import { typeInto } from "../lib/input";
import { running } from "../lib/process";
import { projectText, startWithProject } from "../lib/storedProject";
import { until } from "../lib/until";
import { requestClose, topLevelWindows } from "../lib/x11";

let app: RunningApp | undefined;

afterEach(async () => {
  await app?.dispose();
  app = undefined;
});

const stateFile = (folders: AppFolders) => join(folders.data, "app.kestrolune.desktop", ".window-state");
const appWindow = () => topLevelWindows().find((w) => w.title === "Kestrolune");

async function moveAndResize(running: RunningApp, rect: { x: number; y: number; width: number; height: number }) {
  await running.session.command("POST", "/window/rect", rect);
  await until(
    () => running.session.windowRect(),
    (r) => r.width === rect.width && r.x === rect.x,
    "the moved window",
  );
}

it("restarting the app restores a moved and resized window", async () => {
  const folders = freshFolders();
  app = await startApp({ folders });
  expect(await app.session.windowRect()).toMatchObject({ width: 800, height: 600 });
  await moveAndResize(app, { x: 120, y: 90, width: 640, height: 480 });
  await app.stop();

  expect(existsSync(stateFile(folders))).toBe(true);
  expect(JSON.parse(readFileSync(stateFile(folders), "utf8")).main).toMatchObject({ x: 120, y: 90, width: 640, height: 480 });

  app = await startApp({ folders });
  expect(await app.session.windowRect()).toMatchObject({ x: 120, y: 90, width: 640, height: 480 });
  expect(appWindow()).toMatchObject({ width: 640, height: 480 });
});

// A session logout sends SIGTERM; with no window manager a close request is all there is. GDK
// also lists the close request on its client leader, an unmapped window named after the program,
// which a tool that finds windows by name may pick.
const clientLeader = () => topLevelWindows().find((w) => w.title === "kestrolune");

describe.each([
  { how: "a close request (WM_DELETE_WINDOW) with no window manager", end: () => requestClose(appWindow()!.id) },
  { how: "a close request to the client leader", end: () => requestClose(clientLeader()!.id) },
  { how: "SIGTERM", end: (pid: number) => process.kill(pid, "SIGTERM") },
  { how: "SIGINT", end: (pid: number) => process.kill(pid, "SIGINT") },
])("ended by $how", ({ end }) => {
  it("ends at once, and a restart restores the window and the last edit", async () => {
    const folders = freshFolders();
    app = await startApp({ folders });
    await startWithProject(
      app,
      "Ending",
      projectText("Ending", [{ id: 1, package: "Utils", schema: "Print", defaultValues: { input: "" } }], []),
    );
    await moveAndResize(app, { x: 60, y: 40, width: 700, height: 500 });
    // Every key is an edit; the last ones are still waiting for the throttled autosave.
    await typeInto(app.session, '[data-node="1"] input', "last words");
    const pid = appPid(app);
    const asked = Date.now();
    end(pid);
    await until(
      () => running(pid),
      (alive) => !alive,
      "the app to end",
      5000,
    );
    console.log(`ended ${Date.now() - asked} ms after it was asked`);
    await app.stop();

    expect(JSON.parse(readFileSync(stateFile(folders), "utf8")).main).toMatchObject({ x: 60, y: 40, width: 700, height: 500 });
    app = await startApp({ folders });
    expect(await app.session.windowRect()).toMatchObject({ x: 60, y: 40, width: 700, height: 500 });
    const stored = await app.session.execute<string>("return localStorage.getItem('project')");
    expect(JSON.parse(stored).graphs[0].nodes["1"].defaultValues.input).toBe("last words");
  });
});
