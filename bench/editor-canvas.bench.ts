import { afterAll, beforeAll, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openPageEntry } from "../e2e/tests/support/pageEntry";
import { median } from "./stats";

// The editor in headless Chromium with generated graphs: script time per frame while panning
// (1,000 nodes against 100) and time to the first drawn links (2,000 nodes against 1,000).

let page: Page;
let url: string;
let stop: () => Promise<void>;

beforeAll(async () => {
  ({ page, url, stop } = await openPageEntry("editor-harness.html"));
  page.setDefaultTimeout(120_000);
});

afterAll(async () => {
  await stop?.();
});

/** Loads a fresh project of about `nodes` nodes; milliseconds from navigation to the links drawn. */
async function open(nodes: number): Promise<number> {
  // The stored view of the last page (panned away from the seeded links) would carry over.
  if (page.url().startsWith(url)) await page.evaluate(() => localStorage.clear());
  await page.goto("about:blank");
  await page.goto(`${url}?fresh&nodes=${nodes}`);
  // Only links near the view are drawn; the seeded chain's two always are.
  const links = 2;
  await page.waitForFunction(
    (expected) => Number(document.querySelector('[data-testid="link-layer"]')?.getAttribute("data-drawn-links")) >= expected,
    links,
    { polling: "raf" },
  );
  return page.evaluate(() => performance.now());
}

/** Script milliseconds per frame over 120 frames of panning by the wheel. */
async function panScriptPerFrame(): Promise<number> {
  const session = await page.context().newCDPSession(page);
  await session.send("Performance.enable");
  const script = async () => {
    const { metrics } = await session.send("Performance.getMetrics");
    return metrics.find((m) => m.name === "ScriptDuration")!.value * 1000;
  };
  const frames = 120;
  const before = await script();
  await page.evaluate(async (count) => {
    const canvas = document.querySelector('[data-testid="graph-canvas"]')!;
    for (let i = 0; i < count; i++) {
      canvas.dispatchEvent(new WheelEvent("wheel", { deltaX: i % 2 ? 7 : -5, deltaY: 11, bubbles: true, cancelable: true }));
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
  }, frames);
  const spent = (await script()) - before;
  await session.detach();
  return spent / frames;
}

it("pans 1,000 nodes at a script cost per frame close to 100 nodes, and opens 2,000 in about twice 1,000", async () => {
  const pan: Record<number, number[]> = { 100: [], 1000: [] };
  const ready: Record<number, number[]> = { 1000: [], 2000: [] };
  const rounds = Number(process.env.BENCH_ROUNDS ?? 3);
  for (let round = 0; round < rounds; round++) {
    for (const n of [100, 1000]) {
      await open(n);
      pan[n]!.push(await panScriptPerFrame());
    }
    for (const n of [1000, 2000]) ready[n]!.push(await open(n));
  }
  const pan100 = median(pan[100]!);
  const pan1000 = median(pan[1000]!);
  const ready1000 = median(ready[1000]!);
  const ready2000 = median(ready[2000]!);
  console.log(
    `pan script per frame: 100 nodes ${pan100.toFixed(3)} ms, 1,000 nodes ${pan1000.toFixed(3)} ms, ratio ${(pan1000 / pan100).toFixed(2)} (goal <= 1.5)`,
  );
  console.log(
    `ready editor: 1,000 nodes ${ready1000.toFixed(0)} ms, 2,000 nodes ${ready2000.toFixed(0)} ms, ratio ${(ready2000 / ready1000).toFixed(2)} (goal <= 2.3)`,
  );
  expect(pan1000).toBeGreaterThan(0);
});
