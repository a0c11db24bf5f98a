// Local files reach the page through the asset protocol as streams: a range request on a
// large file costs the host a few pieces of it, not the whole file.
import { closeSync, mkdtempSync, openSync, rmSync, writeSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";
import { anonMiB, appPid, peakAnonMiBDuring } from "../lib/processMemory";

let app: RunningApp;
let folder: string;
let big: string;
const size = 1 << 30;
const readMiB = 32;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "kestrolune-asset-"));
  big = join(folder, "big recording.webm");
  // 1 GiB of holes with a marker at the end: no disk space, and every byte is read as it is served.
  const fd = openSync(big, "w");
  writeSync(fd, "tail", size - 4);
  closeSync(fd);
  app = await startApp();
});

afterAll(async () => {
  await app?.dispose();
  rmSync(folder, { recursive: true, force: true });
});

// Reads the start of the body and lets the rest go.
const readStart = `async (path, range, wanted) => {
  const response = await fetch(window.__KALIO__.convertFileSrc(path), range ? { headers: { Range: range } } : {});
  const reader = response.body.getReader();
  let read = 0;
  while (read < wanted) {
    const { done, value } = await reader.read();
    if (done) break;
    read += value.length;
  }
  await reader.cancel();
  return { status: response.status, length: response.headers.get("content-length"), range: response.headers.get("content-range"), read };
}`;

describe("the asset protocol", () => {
  it.each([
    ["a range from the start", "bytes=0-", 206, `bytes 0-${size - 1}/${size}`],
    ["the whole file", "", 200, null],
  ])("serves %s of a 1 GiB file without holding it", async (_, range, status, contentRange) => {
    const pid = appPid(app);
    const before = anonMiB(pid);
    const { result, peak } = await peakAnonMiBDuring(pid, () =>
      app.session.evaluate<{ status: number; length: string; range: string | null; read: number }>(readStart, big, range, readMiB << 20),
    );
    expect(result).toMatchObject({ status, length: String(size), range: contentRange });
    expect(result.read).toBeGreaterThanOrEqual(readMiB << 20);
    console.log(`${range || "no range"}: host memory over idle peaked at ${(peak - before).toFixed(1)} MiB`);
    // Before streaming, the host held the whole file (and more) for as long as it was served. Now
    // it holds only the pieces on their way to the web process; the web view reads them on ahead
    // of the page, so how many wait depends on how busy the machine is (seen: under 20 MiB on a
    // quiet machine, 191 MiB on a loaded one), never near the file's 1 GiB.
    expect(peak - before).toBeLessThan(512);
  });

  it("reads from disk only as a slow page consumes: the host stays near its idle memory", async () => {
    const pid = appPid(app);
    const idle = anonMiB(pid);
    const samples: number[] = [];
    const timer = setInterval(() => samples.push(anonMiB(pid) - idle), 50);
    let read = 0;
    try {
      // About 10 s of a reader that takes a piece and then waits, as a player or an upload would.
      read = await app.session.evaluate<number>(
        `async (path) => {
          const reader = (await fetch(window.__KALIO__.convertFileSrc(path))).body.getReader();
          let read = 0;
          const until = performance.now() + 10000;
          while (performance.now() < until) {
            const { done, value } = await reader.read();
            if (done) break;
            read += value.length;
            await new Promise((ok) => setTimeout(ok, 20));
          }
          await reader.cancel();
          return read;
        }`,
        big,
      );
    } finally {
      clearInterval(timer);
    }
    samples.sort((a, b) => a - b);
    const median = samples[Math.floor(samples.length / 2)]!;
    const peak = samples[samples.length - 1]!;
    console.log(
      `slow read of ${(read / 2 ** 20).toFixed(0)} MiB: host memory over idle median ${median.toFixed(1)} MiB, peak ${peak.toFixed(1)} MiB`,
    );
    expect(read).toBeGreaterThan(0);
    expect(read).toBeLessThan(size);
    // Had the host read ahead of the page, it would hold hundreds of MiB of the file. An honest
    // host holds the pieces in flight through the web view, and the allocator keeps some of them
    // in the arenas of GIO's reading threads: from run to run 0-41 MiB over idle at the median
    // and peaks up to 60 MiB were seen for reads of 80-340 MiB in the 10 s.
    expect(median).toBeLessThan(64);
    expect(peak).toBeLessThan(128);
  });

  it("still serves the end of the file by a suffix range", async () => {
    const tail = await app.session.evaluate<string>(
      `async (path) => (await (await fetch(window.__KALIO__.convertFileSrc(path), { headers: { Range: "bytes=-4" } })).text())`,
      big,
    );
    expect(tail).toBe("tail");
  });
});
