// The release build, as the run command builds it and users start it. It has no automation and
// reads no test hooks, so it is watched from outside: its window on the X display, its process,
// what it writes to its standard streams, and the page it draws.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { afterAll, expect, it } from "vitest";
import { appEnvironment, freshFolders, removeFolders } from "../lib/app";
import { running, stopProcessTree } from "../lib/process";
import { until } from "../lib/until";
import { topLevelWindows, viewable, windowImage, type WindowImage } from "../lib/x11";

// The test command builds both flavours and names this one; run alone, a missing release build
// skips the test and says so.
const named = process.env.KESTROLUNE_RELEASE_BUILD_DIR;
const binary = join(resolve(named ?? join(__dirname, "../../build/release")), "native/app/kestrolune");
const missing = !named && !existsSync(binary);
if (missing) console.warn(`skipped: no release build at ${binary} (bash scripts/build.sh release)`);

const folders = freshFolders();
let app: ChildProcess | undefined;

afterAll(async () => {
  if (app) await stopProcessTree(app);
  await removeFolders(folders);
});

it.skipIf(missing)("starts: its window shows the editor, the process runs, nothing is reported on its streams", async () => {
  let output = "";
  app = spawn(binary, [], { env: appEnvironment(folders), stdio: ["ignore", "pipe", "pipe"] });
  app.stdout!.on("data", (d: Buffer) => (output += d.toString()));
  app.stderr!.on("data", (d: Buffer) => (output += d.toString()));

  const window = await until(
    () => topLevelWindows().find((w) => w.title === "Kestrolune"),
    (w) => w !== undefined && viewable(w.id),
    "the release build's window",
    60_000,
  );
  expect(window).toMatchObject({ width: 800, height: 600 });
  await until(() => windowImage(window!.id), showsEditor, "the editor drawn in the window", 60_000, 500);
  expect(app.exitCode).toBeNull();
  expect(output).toBe("");

  // Ended as a session logout ends it: in order, at once.
  const pid = app.pid!;
  const exited = new Promise<number | null>((done) => app!.once("exit", (code) => done(code)));
  process.kill(pid, "SIGTERM");
  await until(
    () => running(pid),
    (alive) => !alive,
    "the release build to end",
    10_000,
  );
  expect(await exited).toBe(0);
  expect(output).toBe("");
});

/**
 * The editor's page, as opposed to an empty view or the error page (a line of text in the middle
 * of an empty window): the header along the top holds icon buttons at its left and the "Log In"
 * button at its right, each drawn over the header's own colour.
 */
function showsEditor(image: WindowImage): boolean {
  const drawnIn = (x0: number, x1: number) => {
    const colours = new Set<number>();
    for (let y = 4; y < 44; y += 2) for (let x = x0; x < x1; x += 2) colours.add(image.rgb(x, y));
    return colours.size > 1;
  };
  return drawnIn(0, 120) && drawnIn(image.width - 120, image.width);
}
