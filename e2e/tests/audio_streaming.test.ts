// A long sound file plays from its asset URL in the running app: the media player reads it
// in pieces as it plays and seeks, so neither the page's memory nor its time to answer grows
// with the file's size.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";
import { anonMiB, pagePid } from "../lib/processMemory";
import { printedTexts, printOutputOpen, projectText, startWithProject } from "../lib/storedProject";
import { watchedSounds, watchSounds, writeSparseWav } from "../lib/soundWatch";
import { until } from "../lib/until";

let app: RunningApp;
let folder: string;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "kestrolune-audio-stream-"));
  app = await startApp();
});

afterAll(async () => {
  await app?.dispose();
  rmSync(folder, { recursive: true, force: true });
});

describe("a 1 GiB WAV played by a graph", () => {
  it("streams from disk: the page's memory and answers stay flat, and seeking to the end ends it", async () => {
    const size = 1 << 30;
    const big = join(folder, "an hour of silence.wav");
    const small = join(folder, "a moment.wav");
    writeSparseWav(big, size);
    writeSparseWav(small, 1 << 20);
    const nodes = [
      { id: 1, package: "Utils", schema: "Kestrolune Started" },
      // The first sound of a page sets up the web view's media player; the long one comes after.
      { id: 2, package: "Audio", schema: "Play Audio File", defaultValues: { file: small, id: "short", volume: 50 } },
      { id: 3, package: "Logic", schema: "Wait", defaultValues: { delay: 8000 } },
      { id: 4, package: "Audio", schema: "Play Audio File", defaultValues: { file: big, id: "long", volume: 50 } },
      { id: 5, package: "Audio", schema: "Audio Stopped Playing" },
      { id: 6, package: "Utils", schema: "Print", defaultValues: { input: "" } },
    ];
    const links: [number, string, number, string][] = [
      [1, "exec", 2, "exec"],
      [2, "exec", 3, "exec"],
      [3, "exec", 4, "exec"],
      [5, "exec", 6, "exec"],
      [5, "id", 6, "input"],
    ];
    await startWithProject(app, "Long sound", projectText("Long sound", nodes, links), printOutputOpen);
    await watchSounds(app);
    // "Kestrolune Started" runs five seconds after the page started.
    await until(
      () => watchedSounds(app),
      (s) => s.length > 0 && (s[0]!.currentTime > 0 || s[0]!.error !== null),
      "the first sound to play",
      30_000,
    );
    const page = pagePid(app);
    const before = anonMiB(page);
    let peak = before;
    const sampler = setInterval(() => (peak = Math.max(peak, anonMiB(page))), 50);
    try {
      const sounds = await until(
        () => watchedSounds(app),
        (s) => s.length > 1 && (s[1]!.currentTime > 1 || s[1]!.error !== null),
        "the long sound to play a second",
        40_000,
      );
      const long = sounds[1]!;
      console.log(
        `first sound: ${JSON.stringify(sounds[0])}; long sound: ${JSON.stringify(long)}; page memory ${before.toFixed(0)} -> ${peak.toFixed(0)} MiB`,
      );
      expect(long).toMatchObject({ error: null, src: expect.stringMatching(/^asset:/) });
      // 6,087 seconds of sound: the length comes from the header, read without the rest.
      expect(Math.round(long.duration)).toBe(Math.round((size - 44) / (44100 * 4)));
      // Before streaming, the page read the whole file first: 108 s without an answer, 2.2 GB.
      expect(long.startMs).toBeLessThan(3000);
      expect(long.stallMs).toBeLessThan(2000);
      expect(peak - before).toBeLessThan(100);

      // A seek near the end reads only there; the end is told to the graph.
      await app.session.execute("const e = window.__sounds[1].element; e.currentTime = e.duration - 1;");
      await until(
        () => printedTexts(app),
        (t) => t.includes("long"),
        "the end of the long sound",
        20_000,
      );
      expect(peak - before).toBeLessThan(100);
    } finally {
      clearInterval(sampler);
    }
  });
});
