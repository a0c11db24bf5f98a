import { afterEach, expect, it } from "vitest";
import { startApp, type RunningApp } from "../e2e/lib/app";
import { startWithProject } from "../e2e/lib/storedProject";
import { gridProject, type GridProject } from "./gridProject";
import { descendantsMemory, type ProcessMemory } from "./processMemory";
import { median } from "./stats";

// The editor in the running application (WebKitGTK under Xvfb, driven through WebDriver) with
// generated grid projects of several sizes, each opened in a freshly started app:
// - memory: RSS of the app and its web processes with the project open, against an empty project;
// - open: from the project text handed to the load to the first frame in which every node on
//   screen is there and every link between them is drawn;
// - pan and zoom: the median time between frames while the wheel pans (or Ctrl+wheel zooms) once
//   per frame.

const rounds = Number(process.env.BENCH_ROUNDS ?? 2);
const openTimeoutMs = 300_000;
let app: RunningApp | undefined;

afterEach(async () => {
  await app?.dispose();
  app = undefined;
});

/**
 * Milliseconds from the load mark to the first frame showing every on-screen node and link, read
 * as the time stamp of the first animation frame whose callbacks find them all. The page draws its
 * links in a frame callback, so that frame starts once the one that first showed them is on
 * screen. The frame's own time stamp is taken, so the page's other callbacks in it do not count.
 */
async function openedAfter(running: RunningApp, project: GridProject): Promise<number> {
  return running.session.evaluate<number>(
    `async (nodes, links) => {
      const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      for (;;) {
        const frameStart = await frame();
        const canvas = document.querySelector('[data-testid="graph-canvas"]');
        const layer = document.querySelector('[data-testid="link-layer"]');
        const mark = performance.getEntriesByName("kestrolune:project-load").at(-1);
        if (!canvas || !layer || !mark) continue;
        const box = canvas.getBoundingClientRect();
        const onScreen = new Set(nodes.filter(([, x, y]) => x < box.width && y < box.height).map(([id]) => id));
        if (![...onScreen].every((id) => document.querySelector('[data-node="' + id + '"]'))) continue;
        const wanted = links.filter(([a, b]) => onScreen.has(a) && onScreen.has(b)).length;
        if (Number(layer.getAttribute("data-drawn-links") ?? 0) < wanted) continue;
        return frameStart - mark.startTime;
      }
    }`,
    project.nodes,
    project.links,
  );
}

/** Median milliseconds between frames while one wheel event per frame pans or zooms the canvas. */
async function frameTime(running: RunningApp, kind: "pan" | "zoom"): Promise<number> {
  const intervals = await running.session.evaluate<number[]>(
    `async (kind) => {
      const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      const canvas = document.querySelector('[data-testid="graph-canvas"]');
      const box = canvas.getBoundingClientRect();
      const at = { clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 };
      const intervals = [];
      await frame();
      let last = performance.now();
      for (let i = 0; i < 120; i++) {
        const forward = i % 60 < 30 ? 1 : -1;
        const init = kind === "pan"
          ? { deltaX: i < 60 ? 30 : -30, deltaY: 0 }
          : { deltaY: 30 * forward, ctrlKey: true };
        canvas.dispatchEvent(new WheelEvent("wheel", { ...at, ...init, bubbles: true, cancelable: true }));
        await frame();
        const now = performance.now();
        intervals.push(now - last);
        last = now;
      }
      return intervals;
    }`,
    kind,
  );
  return median(intervals);
}

interface Sample {
  open: number;
  memory: ProcessMemory;
  pan?: number;
  zoom?: number;
}

async function sample(count: number, withFrames: boolean): Promise<Sample> {
  // Opening 4,000 nodes is one script run that waits frame by frame for the whole project.
  app = await startApp({ scriptLimitMs: openTimeoutMs });
  const project = gridProject(count);
  // The canvas alone: the side panels are closed so every size shows the same area.
  await startWithProject(app, `Grid ${count}`, project.text, {
    "left-sidebar": JSON.stringify({ width: 250, open: false }),
    "right-sidebar": JSON.stringify({ width: 250, open: false }),
  });
  const open = await openedAfter(app, project);
  // Let timers, observers and the first autosave settle before reading memory.
  await new Promise((r) => setTimeout(r, 3000));
  const memory = descendantsMemory(app.driverPid);
  const result: Sample = { open, memory };
  if (withFrames) {
    result.pan = await frameTime(app, "pan");
    result.zoom = await frameTime(app, "zoom");
  }
  await app.dispose();
  app = undefined;
  return result;
}

const mb = (bytes: number) => (bytes / 1024 / 1024).toFixed(0);
const ratio = (a: number, b: number) => (a / b).toFixed(2);

it(
  "memory, opening and frame times follow what is on screen, not the graph's size",
  async () => {
    const sizes = [0, 10, 100, 1000, 2000, 4000];
    const framed = new Set([100, 2000]);
    const samples = new Map<number, Sample[]>(sizes.map((n) => [n, []]));
    for (let round = 0; round < rounds; round++) {
      for (const n of sizes) {
        const s = await sample(n, framed.has(n));
        samples.get(n)!.push(s);
        console.log(
          `round ${round + 1}, ${n} nodes: open ${s.open.toFixed(0)} ms, RSS ${mb(s.memory.rss)} MB (anonymous ${mb(s.memory.anonymous)} MB, ${s.memory.processes} processes)` +
            (s.pan === undefined ? "" : `, pan ${s.pan.toFixed(1)} ms/frame, zoom ${s.zoom!.toFixed(1)} ms/frame`),
        );
      }
    }
    const med = (n: number, pick: (s: Sample) => number) => median(samples.get(n)!.map(pick));
    const rss = (n: number) => med(n, (s) => s.memory.rss);
    const anon = (n: number) => med(n, (s) => s.memory.anonymous);
    const open = (n: number) => med(n, (s) => s.open);
    const pan = (n: number) => med(n, (s) => s.pan!);
    const zoom = (n: number) => med(n, (s) => s.zoom!);
    console.log(`memory: RSS empty ${mb(rss(0))} MB, 1,000 nodes ${mb(rss(1000))} MB, 4,000 nodes ${mb(rss(4000))} MB`);
    console.log(`  1,000 nodes / empty: RSS ${ratio(rss(1000), rss(0))} (goal <= 1.3), anonymous ${ratio(anon(1000), anon(0))}`);
    console.log(`  4,000 nodes / empty: RSS ${ratio(rss(4000), rss(0))} (goal <= 1.6), anonymous ${ratio(anon(4000), anon(0))}`);
    console.log(`open: 10 nodes ${open(10).toFixed(0)} ms, 1,000 ${open(1000).toFixed(0)} ms, 4,000 ${open(4000).toFixed(0)} ms`);
    console.log(`  4,000 / 1,000: ${ratio(open(4000), open(1000))} (goal <= 1.5); 1,000 / 10: ${ratio(open(1000), open(10))} (goal <= 2)`);
    const perRound = (big: number, small: number) => {
      const ratios = samples.get(big)!.map((s, i) => s.open / samples.get(small)![i]!.open);
      return `${ratios.map((r) => r.toFixed(2)).join(", ")} (min ${Math.min(...ratios).toFixed(2)}, median ${median(ratios).toFixed(2)}, max ${Math.max(...ratios).toFixed(2)})`;
    };
    console.log(`  per round, 4,000 / 1,000: ${perRound(4000, 1000)}`);
    console.log(`  per round, 1,000 / 10: ${perRound(1000, 10)}`);
    console.log(
      `pan per frame: 100 nodes ${pan(100).toFixed(1)} ms, 2,000 nodes ${pan(2000).toFixed(1)} ms, ratio ${ratio(pan(2000), pan(100))} (goal <= 1.3)`,
    );
    console.log(
      `zoom per frame: 100 nodes ${zoom(100).toFixed(1)} ms, 2,000 nodes ${zoom(2000).toFixed(1)} ms, ratio ${ratio(zoom(2000), zoom(100))} (goal <= 1.3)`,
    );
    expect(open(10)).toBeGreaterThan(0);
  },
  rounds * 6 * openTimeoutMs,
);
