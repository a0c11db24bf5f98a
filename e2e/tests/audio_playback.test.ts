// The Audio package in the running app: WAV files written by Python's wave module play when
// a graph event starts them, with no click or key press in the page since it loaded.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";
import { printedTexts, printOutputOpen, projectText, startWithProject, type Link, type NodeSpec } from "../lib/storedProject";
import { until } from "../lib/until";

let app: RunningApp;
let folder: string;

/** A mono 8 kHz tone of the given length, written by Python's wave module. */
function writeWav(name: string, seconds: number): string {
  const path = join(folder, name);
  const script = `import math, struct, sys, wave
w = wave.open(sys.argv[1], "wb")
w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
w.writeframes(b"".join(struct.pack("<h", int(6000 * math.sin(i / 6.0))) for i in range(int(8000 * float(sys.argv[2])))))
w.close()`;
  execFileSync("python3", ["-c", script, path, String(seconds)]);
  return path;
}

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "kestrolune-audio-"));
  app = await startApp();
});

afterAll(async () => {
  await app?.dispose();
  rmSync(folder, { recursive: true, force: true });
});

describe("Audio in the running app", () => {
  it("plays local files started by a graph event, tells their ends, and keeps replaced IDs stoppable", async () => {
    const short = writeWav("short one.wav", 0.5);
    const second = writeWav("second.wav", 1);
    const long = writeWav("long.wav", 3);
    const play = (id: number, file: string, soundId: string): NodeSpec => ({
      id,
      package: "Audio",
      schema: "Play Audio File",
      defaultValues: { file, id: soundId, volume: 50 },
    });
    const wait = (id: number, delay: number): NodeSpec => ({ id, package: "Logic", schema: "Wait", defaultValues: { delay } });
    const stop = (id: number, soundId: string): NodeSpec => ({
      id,
      package: "Audio",
      schema: "Stop Audio",
      defaultValues: { id: soundId },
    });
    const nodes: NodeSpec[] = [
      // Every end or stop prints its ID.
      { id: 1, package: "Audio", schema: "Audio Stopped Playing" },
      { id: 2, package: "Utils", schema: "Print", defaultValues: { input: "" } },
      // x plays to its end.
      { id: 3, package: "Utils", schema: "Kestrolune Started" },
      play(4, short, "x"),
      // y is stopped before its end.
      { id: 5, package: "Utils", schema: "Kestrolune Started" },
      play(6, long, "y"),
      wait(7, 300),
      stop(8, "y"),
      // z is played twice; the first ends, then the second is stopped.
      { id: 9, package: "Utils", schema: "Kestrolune Started" },
      play(10, second, "z"),
      play(11, long, "z"),
      wait(12, 1800),
      stop(13, "z"),
    ];
    const links: Link[] = [
      [1, "exec", 2, "exec"],
      [1, "id", 2, "input"],
      [3, "exec", 4, "exec"],
      [5, "exec", 6, "exec"],
      [6, "exec", 7, "exec"],
      [7, "exec", 8, "exec"],
      [9, "exec", 10, "exec"],
      [10, "exec", 11, "exec"],
      [11, "exec", 12, "exec"],
      [12, "exec", 13, "exec"],
    ];
    await startWithProject(app, "Sounds", projectText("Sounds", nodes, links), printOutputOpen);
    // "Kestrolune Started" runs five seconds after the page started; the last stop comes 1.8 s later.
    await until(
      () => printedTexts(app),
      (t) => t.length >= 4,
      "the ends and stops",
      20_000,
    );
    // Long enough for the 3 s sounds to have ended had they not been stopped.
    await new Promise((r) => setTimeout(r, 3500));
    const printed = (await printedTexts(app)).reverse();
    expect(printed.filter((t) => t === "x")).toHaveLength(1);
    expect(printed.filter((t) => t === "y")).toHaveLength(1);
    expect(printed.filter((t) => t === "z")).toHaveLength(2);
    expect(printed).toHaveLength(4);
  });
});
