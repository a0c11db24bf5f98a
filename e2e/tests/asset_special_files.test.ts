// Paths that name no regular file, given to the asset protocol and to "Play Audio File": a
// FIFO (whose open waits for a writer), a device that never ends and a directory. Each is
// refused at once, by the host's handler and by the media player's source, and the page keeps
// answering.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";
import { watchedSounds, watchSounds, writeSparseWav } from "../lib/soundWatch";
import { projectText, startWithProject, type Link, type NodeSpec } from "../lib/storedProject";
import { until } from "../lib/until";

let app: RunningApp;
let folder: string;
let paths: Record<string, string>;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "kestrolune-special-files-"));
  const fifo = join(folder, "no writer.wav");
  execFileSync("mkfifo", [fifo]);
  const directory = join(folder, "a folder.wav");
  mkdirSync(directory);
  paths = { fifo, device: "/dev/zero", directory };
  app = await startApp();
});

afterAll(async () => {
  await app?.dispose();
  rmSync(folder, { recursive: true, force: true });
});

/** The page's answer, or "no answer" when it does not come within a few seconds. */
function answerOf<T>(call: Promise<T>): Promise<T | "no answer"> {
  return Promise.race([call, new Promise<"no answer">((done) => setTimeout(() => done("no answer"), 5000))]);
}

const onePlusOne = () => answerOf(app.session.execute<number>("return 1 + 1"));

describe("paths that name no regular file", () => {
  it("are answered 404 by the asset protocol", async () => {
    for (const [kind, path] of Object.entries(paths)) {
      const status = await answerOf(
        app.session.evaluate<number>(`async (path) => (await fetch(window.__KALIO__.convertFileSrc(path))).status`, path),
      );
      expect({ kind, status }).toEqual({ kind, status: 404 });
      expect(await onePlusOne()).toBe(2);
    }
  });

  it('fail "Play Audio File" at once and leave the page answering', async () => {
    const kinds = Object.keys(paths);
    const warmUp = join(folder, "a moment.wav");
    writeSparseWav(warmUp, 1 << 16);
    const nodes: NodeSpec[] = [
      { id: 1, package: "Utils", schema: "Kestrolune Started" },
      // The first sound of a page sets up the web view's media player; the refusals come after.
      { id: 2, package: "Audio", schema: "Play Audio File", defaultValues: { file: warmUp, id: "warm-up", volume: 0 } },
      { id: 3, package: "Logic", schema: "Wait", defaultValues: { delay: 3000 } },
      ...kinds.map((kind, index) => ({
        id: index + 4,
        package: "Audio",
        schema: "Play Audio File",
        defaultValues: { file: paths[kind], id: kind, volume: 50 },
      })),
    ];
    // One after the other: the node does not wait for its sound.
    const links: Link[] = nodes.slice(1).map((node, index): Link => [nodes[index]!.id, "exec", node.id, "exec"]);
    await startWithProject(app, "Special files", projectText("Special files", nodes, links));
    await watchSounds(app);
    // "Kestrolune Started" runs five seconds after the page started.
    const sounds = await until(
      () => watchedSounds(app),
      (s) => s.length === kinds.length + 1 && s[0]!.startMs !== null && s.slice(1).every((sound) => sound.error !== null),
      "the first sound to play and the others to fail",
      30_000,
      200,
    );
    // The player reads asset URLs through the app's source: a real file plays.
    expect(sounds[0]).toMatchObject({ error: null, src: expect.stringMatching(/^asset:/) });
    const refused = sounds.slice(1);
    console.log(`asked to refused: ${refused.map((s, i) => `${kinds[i]} ${s.errorMs?.toFixed(0)} ms`).join(", ")}`);
    // MEDIA_ERR_SRC_NOT_SUPPORTED: the source refused the path; nothing played.
    expect(refused.map((s) => ({ error: s.error, startMs: s.startMs }))).toEqual(kinds.map(() => ({ error: 4, startMs: null })));
    expect(await onePlusOne()).toBe(2);
  });
});
