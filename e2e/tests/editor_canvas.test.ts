import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openPageEntry } from "./support/pageEntry";
import { editorHarness } from "./support/editorHarness";

const output = fileURLToPath(new URL("../output/", import.meta.url));

let page: Page;
let stop: () => Promise<void>;
let url: string;
const errors: string[] = [];
const { graphs: summary, center } = editorHarness(() => page);

const linksOf = async (graph = 0) => Object.fromEntries((await summary())[graph]!.links);
const pin = (node: number, side: "input" | "output", id: string) => `[data-node="${node}"] [data-pin-side="${side}"][data-pin="${id}"]`;
const header = (node: number) => `[data-node-header="${node}"]`;
const storedView = () =>
  page.evaluate(() => ({
    states: JSON.parse(localStorage.getItem("graph-states") ?? "[]"),
    index: localStorage.getItem("current-graph-index"),
  }));
const drawnLinks = () => page.getAttribute('[data-testid="link-layer"]', "data-drawn-links");

async function dragBetween(from: { x: number; y: number }, to: { x: number; y: number }): Promise<void> {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 4 });
  await page.mouse.move(to.x, to.y, { steps: 4 });
  await page.mouse.up();
}

beforeAll(async () => {
  const opened = await openPageEntry("editor-harness.html", errors);
  page = opened.page;
  url = opened.url;
  stop = opened.stop;
  await page.goto(`${url}?fresh`);
  // Two tabs stored in the older single-selection form; the editor converts them on read.
  await page.evaluate(() => {
    localStorage.setItem(
      "graph-states",
      JSON.stringify([
        { id: 0, translate: { x: 0, y: 0 }, scale: 1, selectedItemId: null },
        { id: 1, translate: { x: 0, y: 0 }, scale: 1, selectedItemId: { type: "node", id: 3 } },
      ]),
    );
    localStorage.setItem("current-graph-index", "0");
    localStorage.removeItem("project");
    // The canvas alone: the side panels would cover part of the seeded graph.
    localStorage.setItem("left-sidebar", JSON.stringify({ width: 250, open: false }));
    localStorage.setItem("right-sidebar", JSON.stringify({ width: 250, open: false }));
  });
  await page.goto(`${url}?fresh`);
  await page.waitForSelector('[data-testid="graph-canvas"]');
  await page.waitForFunction(() => document.querySelector('[data-testid="link-layer"]')?.getAttribute("data-drawn-links") === "2");
});

afterAll(async () => {
  await stop?.();
});

describe("graph editor", () => {
  it("shows the stored tabs and the seeded graph's links", async () => {
    expect(await page.$$eval('[data-testid="graph-tab"]', (tabs) => tabs.map((tab) => tab.textContent?.replace("×", "")))).toEqual([
      "Main",
      "Second",
    ]);
    expect(await drawnLinks()).toBe("2");
    const { states } = await storedView();
    expect(states.map((s: { selectedItemIds: unknown[] }) => s.selectedItemIds)).toEqual([[], [{ type: "node", id: 3 }]]);
    expect(states[0]).not.toHaveProperty("selectedItemId");
    await page.screenshot({ path: `${output}editor-seeded.png` });
    expect(errors).toEqual([]);
  });

  it("moves a selected node by the snapped delta, or freely with Shift", async () => {
    const start = (await summary())[0]!.nodes.find((n) => n.id === 4)!;
    await page.click(header(4));
    const from = await center(header(4));
    await dragBetween(from, { x: from.x + 37, y: from.y });
    let moved = (await summary())[0]!.nodes.find((n) => n.id === 4)!;
    expect(moved.x - start.x).toBe(25);
    expect(moved.y).toBe(start.y);

    const from2 = await center(header(4));
    await page.keyboard.down("Shift");
    await dragBetween(from2, { x: from2.x + 37, y: from2.y });
    await page.keyboard.up("Shift");
    moved = (await summary())[0]!.nodes.find((n) => n.id === 4)!;
    expect(moved.x - start.x).toBe(62);
  });

  it("links a dragged pin onto a compatible pin and not onto an incompatible one", async () => {
    const out = await center(pin(1, "output", "value"));
    await dragBetween(out, await center(pin(5, "input", "text")));
    expect((await linksOf())["1:o:value"]).toEqual(["2:i:value"]);
    expect(await page.getAttribute('[data-testid="editor"]', "data-editor-state")).toBe("idle");

    await dragBetween(out, await center(pin(3, "input", "value")));
    expect((await linksOf())["1:o:value"]).toEqual(["2:i:value", "3:i:value"]);
    await page.waitForFunction(() => document.querySelector('[data-testid="link-layer"]')?.getAttribute("data-drawn-links") === "3");
    await page.screenshot({ path: `${output}editor-linked.png` });
  });

  it("starts links at a pin that moved when its node shrank", async () => {
    // Node 3's value input was linked above, so its value editor went and the node narrowed,
    // moving its exec output left. A link from there must start at the glyph, not where it was.
    const execOut = await center(pin(3, "output", "exec"));
    await dragBetween(execOut, await center(pin(5, "input", "exec")));
    expect((await linksOf())["3:o:exec"]).toEqual(["5:i:exec"]);
    await page.waitForFunction(() => document.querySelector('[data-testid="link-layer"]')?.getAttribute("data-drawn-links") === "4");
    const alpha = await page.evaluate(({ x, y }) => {
      const canvas = document.querySelector<HTMLCanvasElement>('[data-testid="link-layer"]')!;
      const box = canvas.getBoundingClientRect();
      const ratio = canvas.width / box.width;
      return canvas.getContext("2d")!.getImageData(Math.round((x + 10 - box.left) * ratio), Math.round((y - box.top) * ratio), 1, 1)
        .data[3];
    }, execOut);
    expect(alpha).toBeGreaterThan(0);
  });

  it("Ctrl-clicking a data output then three inputs links all three; Escape leaves the mode", async () => {
    await page.keyboard.down("Control");
    await page.click(pin(1, "output", "value"));
    await page.keyboard.up("Control");
    expect(await page.getAttribute('[data-testid="editor"]', "data-editor-state")).toBe("connectionAssignMode");
    for (const node of [2, 3, 4]) await page.click(pin(node, "input", "value"));
    expect([...(await linksOf())["1:o:value"]!].sort()).toEqual(["2:i:value", "3:i:value", "4:i:value"]);
    await page.mouse.move(600, 600);
    await page.screenshot({ path: `${output}editor-assign-mode.png` });
    await page.keyboard.press("Escape");
    expect(await page.getAttribute('[data-testid="editor"]', "data-editor-state")).toBe("idle");
  });

  it("opens the canvas's one item menu for the header under the pointer, selecting that item alone", async () => {
    const offered = () => page.$$eval('[role="menuitem"]', (items) => items.map((item) => item.textContent));
    // The right release may also open the node menu; Escape closes whichever has the keys.
    const closeMenus = async () => {
      for (let i = 0; i < 4; i++) {
        const open = await page.evaluate(
          () =>
            document.querySelector('[role="menuitem"]') !== null ||
            document.querySelector('[data-testid="editor"]')?.getAttribute("data-editor-state") !== "idle",
        );
        if (!open) return;
        await page.keyboard.press("Escape");
        await page.waitForTimeout(100);
      }
    };
    const { x, y } = await center(header(4));
    await page.mouse.click(x, y, { button: "right" });
    await page.waitForSelector('[role="menuitem"]');
    expect(await offered()).toEqual(["Rename", "Collapse", "Delete"]);
    expect((await storedView()).states[0].selectedItemIds).toEqual([{ type: "node", id: 4 }]);
    await closeMenus();
    const box = await center('[data-comment-box-title="6"]');
    await page.mouse.click(box.x, box.y, { button: "right" });
    await page.waitForSelector('[role="menuitem"]');
    expect(await offered()).toEqual(["Rename", "Delete", "Delete with nodes"]);
    expect((await storedView()).states[0].selectedItemIds).toEqual([{ type: "commentBox", id: 6 }]);
    await closeMenus();
    expect(await page.$$('[role="menuitem"]')).toEqual([]);
  });

  it("Ctrl+wheel zooms about the pointer, keeping the graph point under it within 1 px", async () => {
    const pointer = { x: 520, y: 330 };
    const before = (await page.locator(header(2)).boundingBox())!;
    const scaleBefore = (await storedView()).states[0].scale as number;
    await page.mouse.move(pointer.x, pointer.y);
    await page.keyboard.down("Control");
    await page.mouse.wheel(0, -300);
    await page.keyboard.up("Control");
    await page.waitForFunction((s) => JSON.parse(localStorage.getItem("graph-states")!)[0].scale !== s, scaleBefore);
    await page.waitForTimeout(50);
    const scaleAfter = (await storedView()).states[0].scale as number;
    expect(scaleAfter).toBeGreaterThan(scaleBefore);
    const after = (await page.locator(header(2)).boundingBox())!;
    const ratio = scaleAfter / scaleBefore;
    expect(Math.abs(after.x - (pointer.x - (pointer.x - before.x) * ratio))).toBeLessThanOrEqual(1);
    expect(Math.abs(after.y - (pointer.y - (pointer.y - before.y) * ratio))).toBeLessThanOrEqual(1);
    await page.screenshot({ path: `${output}editor-zoomed.png` });
  });

  it("shows the same view and project after a reload", async () => {
    const view = await storedView();
    const project = await summary();
    // Without "fresh" the page loads the project it saved.
    await page.goto(url);
    await page.waitForSelector('[data-testid="graph-canvas"]');
    await page.waitForFunction(() => Number(document.querySelector('[data-testid="link-layer"]')?.getAttribute("data-drawn-links")) > 0);
    expect(await summary()).toEqual(project);
    expect(await storedView()).toEqual(view);
    await page.screenshot({ path: `${output}editor-reloaded.png` });
    expect(errors).toEqual([]);
  });
});
