import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openPageEntry } from "./support/pageEntry";
import { editorHarness } from "./support/editorHarness";

const output = fileURLToPath(new URL("../output/", import.meta.url));

let page: Page;
let stop: () => Promise<void>;
const errors: string[] = [];
const { summary, center, onCanvas, rightClick } = editorHarness(() => page);

const state = () => page.getAttribute('[data-testid="editor"]', "data-editor-state");
const menu = '[data-testid="schema-menu"]';
const listedSchemas = () => page.$$eval(`${menu} [data-menu-item="schema"]`, (items) => items.map((item) => item.textContent));

beforeAll(async () => {
  const opened = await openPageEntry("editor-harness.html", errors);
  page = opened.page;
  stop = opened.stop;
  const url = opened.url;
  // Wide enough that the canvas keeps its room beside open side panels.
  await page.setViewportSize({ width: 1700, height: 1000 });
  await page.goto(`${url}?fresh`);
  await page.evaluate(() => localStorage.clear());
  await page.goto(`${url}?fresh`);
  await page.waitForSelector('[data-testid="graph-canvas"]');
});

afterAll(async () => {
  await stop?.();
});

describe("node menu", () => {
  it("opens 18 px above and left of a right click, with its search field focused", async () => {
    // Where the whole menu fits in the window; nearer an edge it is shifted inside.
    const at = await onCanvas(600, 300);
    await rightClick(at);
    const box = (await page.locator(menu).boundingBox())!;
    expect(Math.abs(box.x - (at.x - 18))).toBeLessThanOrEqual(0.5);
    expect(Math.abs(box.y - (at.y - 18))).toBeLessThanOrEqual(0.5);
    expect(await page.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("schema-menu-search");
    expect(await page.getAttribute(`${menu} input`, "placeholder")).toBe("Search Nodes...");
    await page.screenshot({ path: `${output}menu-open.png` });
  });

  it("filters by words, moves its highlight with the arrows without moving nodes, and closes on Escape", async () => {
    await page.click(`${menu} [data-menu-item="package"]`);
    // Away from the list: an item appearing under the pointer would take the highlight.
    await page.mouse.move(10, 10);
    expect(await listedSchemas()).toEqual(["Number Source", "Print Number", "Print Text", "Start", "Use Account", "Sample Event"]);
    await page.keyboard.type("sample print");
    expect(await listedSchemas()).toEqual(["Print Number", "Print Text"]);
    const before = await summary();
    await page.keyboard.press("ArrowDown");
    expect(await page.textContent(`${menu} [data-active]`)).toBe("▶Sample");
    await page.keyboard.press("ArrowDown");
    expect(await page.textContent(`${menu} [data-active]`)).toBe("Print Number");
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("ArrowUp");
    expect(await page.textContent(`${menu} [data-active]`)).toBe("Print Text");
    await page.keyboard.press("Tab");
    expect(await page.textContent(`${menu} [data-active]`)).toBe("▶Sample");
    expect(await summary()).toEqual(before);
    await page.keyboard.press("Escape");
    expect(await page.locator(menu).count()).toBe(0);
    expect(await state()).toBe("idle");
  });

  it("adds a comment box at the point it was opened from, and a picked node there", async () => {
    const at = await onCanvas(600, 550);
    await rightClick(at);
    await page.click(`${menu} [data-menu-item="commentBox"]`);
    const boxes = (await summary()).boxes;
    expect(boxes.at(-1)).toMatchObject({ text: "Comment", x: 600, y: 550 });

    await rightClick(await onCanvas(850, 500));
    await page.keyboard.type("start");
    // Packages are open while searching: the header, then the node.
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    const added = (await summary()).nodes.at(-1)!;
    expect(added).toMatchObject({ name: "Start", x: 850, y: 500 });
    expect(await state()).toBe("idle");
  });

  it("from a held pin lists only node types that can link to it and puts the linked pin on the drop point", async () => {
    const from = await center('[data-node="1"] [data-pin-side="output"][data-pin="value"]');
    const drop = await onCanvas(640, 700);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(drop.x - 100, drop.y, { steps: 4 });
    await page.mouse.move(drop.x, drop.y, { steps: 4 });
    await page.mouse.up();
    await page.waitForSelector(menu);
    // Int output: "Print Text" (String input) and nodes without a data input are left out.
    expect(await listedSchemas()).toEqual(["Print Number"]);
    expect(await page.locator(`${menu} [data-menu-item="commentBox"]`).count()).toBe(0);
    await page.screenshot({ path: `${output}menu-suggestions.png` });
    await page.click(`${menu} [data-menu-item="schema"]`);

    const after = await summary();
    const added = after.nodes.at(-1)!;
    expect(added.name).toBe("Print Number");
    expect(Object.fromEntries(after.links)["1:o:value"]).toContain(`${added.id}:i:value`);
    const pin = await center(`[data-node="${added.id}"] [data-pin-side="input"][data-pin="value"]`);
    expect(Math.abs(pin.x - drop.x)).toBeLessThanOrEqual(1);
    expect(Math.abs(pin.y - drop.y)).toBeLessThanOrEqual(1);
    await page.mouse.move(drop.x + 200, drop.y + 100);
    await page.screenshot({ path: `${output}menu-linked.png` });
    expect(errors).toEqual([]);
  });
});
