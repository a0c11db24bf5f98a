import { afterAll, beforeAll, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openPageEntry } from "../e2e/tests/support/pageEntry";
import { median } from "./stats";

// The node menu with 300 generated node types registered: time from the releasing click to the
// menu painted, plain (right click on the canvas) against holding a pin (a pin dragged onto the
// canvas), the held-pin menu's first opening (which learns every typed node's pins) against its
// later openings (which must reuse what it learnt: no new probes).

let page: Page;
let url: string;
let stop: () => Promise<void>;

beforeAll(async () => {
  ({ page, url, stop } = await openPageEntry("editor-harness.html"));
  await page.setViewportSize({ width: 1700, height: 1000 });
  page.setDefaultTimeout(120_000);
});

afterAll(async () => {
  await stop?.();
});

/** Opens the menu by dispatched pointer events, in the page; milliseconds to the next painted frame. */
function openMenu(held: boolean): Promise<{ ms: number; items: number; probes: number }> {
  return page.evaluate(async (withPin) => {
    const canvas = document.querySelector<HTMLElement>('[data-testid="graph-canvas"]')!;
    const box = canvas.getBoundingClientRect();
    const at = {
      clientX: box.left + box.width - 200,
      clientY: box.top + box.height - 150,
      bubbles: true,
      cancelable: true,
      pointerId: 1,
      isPrimary: true,
    };
    const button = withPin ? 0 : 2;
    if (withPin) {
      const pin = document.querySelector<HTMLElement>('[data-node="1"] [data-pin-side="output"][data-pin="value"]')!;
      const p = pin.getBoundingClientRect();
      pin.dispatchEvent(new PointerEvent("pointerdown", { ...at, clientX: p.left + 4, clientY: p.top + 4, button: 0, buttons: 1 }));
    } else {
      canvas.dispatchEvent(new PointerEvent("pointerdown", { ...at, button, buttons: 2 }));
    }
    const start = performance.now();
    canvas.dispatchEvent(new PointerEvent("pointerup", { ...at, button, buttons: 0 }));
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const ms = performance.now() - start;
    const items = document.querySelectorAll('[data-testid="schema-menu"] [data-menu-item]').length;
    const probes = (window as unknown as { menuProbes: () => number }).menuProbes();
    document
      .querySelector('[data-testid="schema-menu-search"]')!
      .dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    return { ms, items, probes };
  }, held);
}

it("opens the node menu with 300 node types, with and without a held pin", async () => {
  const rounds = Number(process.env.BENCH_ROUNDS ?? 3);
  const repeats = 7;
  const plain: number[] = [];
  const coldHeld: number[] = [];
  const warmHeld: number[] = [];
  let firstProbes = 0;
  let laterProbes = 0;
  let heldItems = 0;
  for (let round = 0; round < rounds; round++) {
    await page.goto("about:blank");
    await page.goto(`${url}?fresh&types=300`);
    await page.waitForSelector('[data-node="1"]');
    // Each page load starts with nothing learnt; plain openings never probe.
    for (let i = 0; i < repeats; i++) plain.push((await openMenu(false)).ms);
    const cold = await openMenu(true);
    coldHeld.push(cold.ms);
    firstProbes = cold.probes;
    heldItems = cold.items;
    for (let i = 0; i < repeats; i++) {
      const warm = await openMenu(true);
      warmHeld.push(warm.ms);
      laterProbes = warm.probes - cold.probes;
    }
  }
  const p = median(plain);
  const c = median(coldHeld);
  const w = median(warmHeld);
  console.log(`node menu, 300 node types: right click to painted ${p.toFixed(1)} ms (all packages closed)`);
  console.log(
    `held pin: first opening ${c.toFixed(1)} ms (${firstProbes} node types probed, ${heldItems} items listed), later openings ${w.toFixed(1)} ms (${laterProbes} new probes)`,
  );
  console.log(`ratios: held later / plain ${(w / p).toFixed(2)}, held first / held later ${(c / w).toFixed(2)}`);
  expect(laterProbes).toBe(0);
});
