// Starting a long sound: "Play Audio File" in the running app against a bare media element
// playing the same 1 GiB WAV from the same kind of URL (the asset protocol), in the same
// page. For each: the time from the call to play() to "playing", and the page's longest
// unresponsive interval while the sound starts. The first sound of a page sets up the media
// player and is left out of both.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, it } from "vitest";
import { startApp, type RunningApp } from "../e2e/lib/app";
import { watchedSounds, watchSounds, writeSparseWav, type SoundState } from "../e2e/lib/soundWatch";
import { projectText, startWithProject, type Link, type NodeSpec } from "../e2e/lib/storedProject";
import { until } from "../e2e/lib/until";
import { median } from "./stats";

const rounds = Number(process.env.BENCH_ROUNDS ?? 5);
let app: RunningApp;
let folder: string;
let big: string;
let warm: string;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "kestrolune-audio-bench-"));
  big = join(folder, "long.wav");
  warm = join(folder, "warm.wav");
  writeSparseWav(big, 1 << 30);
  writeSparseWav(warm, 1 << 20);
  app = await startApp();
});
afterAll(async () => {
  await app?.dispose();
  rmSync(folder, { recursive: true, force: true });
});

/** "Kestrolune Started", a first sound, then `rounds` times: play the long file, let it play, stop it. */
function graph(): { nodes: NodeSpec[]; links: Link[] } {
  const nodes: NodeSpec[] = [
    { id: 1, package: "Utils", schema: "Kestrolune Started" },
    { id: 2, package: "Audio", schema: "Play Audio File", defaultValues: { file: warm, id: "warm", volume: 50 } },
  ];
  const links: Link[] = [[1, "exec", 2, "exec"]];
  let previous = 2;
  const step = (node: Omit<NodeSpec, "id">) => {
    const id = nodes.length + 1;
    nodes.push({ id, ...node });
    links.push([previous, "exec", id, "exec"]);
    previous = id;
  };
  step({ package: "Logic", schema: "Wait", defaultValues: { delay: 8000 } });
  for (let round = 0; round < rounds; round++) {
    step({ package: "Audio", schema: "Play Audio File", defaultValues: { file: big, id: "long", volume: 50 } });
    step({ package: "Logic", schema: "Wait", defaultValues: { delay: 3000 } });
    step({ package: "Audio", schema: "Stop Audio", defaultValues: { id: "long" } });
    step({ package: "Logic", schema: "Wait", defaultValues: { delay: 1000 } });
  }
  return { nodes, links };
}

const playBare = `async (url) => {
  const element = new Audio(url);
  element.volume = 0.5;
  await new Promise((ok, fail) => {
    element.addEventListener("playing", ok, { once: true });
    element.addEventListener("error", () => fail(new Error("media error " + element.error.code)), { once: true });
    element.play().catch(fail);
  });
  await new Promise((ok) => setTimeout(ok, 3000));
  element.pause();
}`;

const summary = (values: number[]) =>
  `min ${Math.min(...values).toFixed(0)} / median ${median(values).toFixed(0)} / max ${Math.max(...values).toFixed(0)} ms`;

it("starting a 1 GiB WAV: Play Audio File against a bare media element", async () => {
  const { nodes, links } = graph();
  await startWithProject(app, "Sound start", projectText("Sound start", nodes, links));
  await watchSounds(app);
  const done = (s: SoundState[]) => s.length === rounds + 1 && s.every((x) => x.startMs !== null || x.error !== null);
  const byPackage = await until(() => watchedSounds(app), done, "the package's sounds", 60_000 + rounds * 10_000, 500);
  // Let the last one's stall window close.
  await new Promise((ok) => setTimeout(ok, 1500));
  const url = await app.session.execute<string>("return window.__KALIO__.convertFileSrc(arguments[0])", big);
  for (let round = 0; round < rounds; round++) await app.session.evaluate(playBare, url);
  const all = await watchedSounds(app);
  const failed = all.filter((s) => s.error !== null);
  if (failed.length > 0) throw new Error(`sounds failed: ${JSON.stringify(failed)}`);
  const packageSounds = byPackage.slice(1);
  const bareSounds = all.slice(rounds + 1);
  const start = (list: SoundState[]) => list.map((s) => s.startMs!);
  const stall = (list: SoundState[]) => list.map((s) => s.stallMs);
  console.log(
    `1 GiB WAV, ${rounds} starts each (the page's first sound left out)\n` +
      `  to "playing": Play Audio File ${summary(start(packageSounds))}; bare element ${summary(start(bareSounds))}; ` +
      `ratio of medians ${(median(start(packageSounds)) / median(start(bareSounds))).toFixed(2)}\n` +
      `  longest unresponsive interval: Play Audio File ${summary(stall(packageSounds))}; bare element ${summary(stall(bareSounds))}; ` +
      `ratio of medians ${(median(stall(packageSounds)) / Math.max(1, median(stall(bareSounds)))).toFixed(2)}`,
  );
});
