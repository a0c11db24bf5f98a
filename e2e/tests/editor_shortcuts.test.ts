import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { openPageEntry } from "./support/pageEntry";
import { editorHarness, type GraphSummary } from "./support/editorHarness";

const output = fileURLToPath(new URL("../output/", import.meta.url));

let page: Page;
let context: BrowserContext;
let url: string;
let stop: () => Promise<void>;
const errors: string[] = [];
const { summary, center, onCanvas, rightClick } = editorHarness(() => page);

const nodeAt = async (id: number) => (await summary()).nodes.find((node) => node.id === id)!;
const storedNode = (id: number) =>
  page.evaluate((nodeId) => {
    const project = JSON.parse(localStorage.getItem("project") ?? "null");
    return project?.graphs?.[0]?.nodes?.[nodeId]?.position;
  }, id);
const header = (node: number) => `[data-node-header="${node}"]`;
const menu = '[data-testid="schema-menu"]';
const shownTab = () => page.$eval('[role="tab"][aria-selected="true"]', (tab) => tab.textContent?.replace("×", ""));
const toast = (text: string) => page.getByText(text, { exact: false }).first();

/** A fresh seeded project with both graphs open as tabs, the first shown. */
async function open(environment: "browser" | "custom") {
  await page.goto(`${url}?fresh`);
  await page.evaluate(() => {
    localStorage.clear();
    localStorage.setItem(
      "graph-states",
      JSON.stringify([
        { id: 0, translate: { x: 0, y: 0 }, scale: 1, selectedItemIds: [] },
        { id: 1, translate: { x: 0, y: 0 }, scale: 1, selectedItemIds: [] },
      ]),
    );
  });
  await page.goto(`${url}?fresh&environment=${environment}`);
  await page.waitForSelector('[data-testid="graph-canvas"]');
}

async function pick(at: { x: number; y: number }, search: string) {
  await rightClick(at);
  await page.keyboard.type(search);
  await page.click(`${menu} [data-menu-item="schema"]`);
}

beforeAll(async () => {
  const opened = await openPageEntry("editor-harness.html", errors);
  page = opened.page;
  context = opened.context;
  url = opened.url;
  stop = opened.stop;
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: new URL(url).origin });
  // Wide enough that the canvas keeps its room beside open side panels.
  await page.setViewportSize({ width: 1700, height: 1000 });
});

afterAll(async () => {
  await stop?.();
});

describe("keyboard shortcuts", () => {
  it("moves the selection by 25 with the arrows and 150 with Shift, and saves the move", async () => {
    await open("browser");
    const start = await nodeAt(4);
    await page.click(header(4));
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Shift+ArrowDown");
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("Shift+ArrowLeft");
    expect(await nodeAt(4)).toMatchObject({ x: start.x + 25 - 150, y: start.y + 25 + 150 - 25 });
    // The last move lands in storage at the end of the save window.
    await page.waitForFunction(
      ({ x, y }) => {
        const p = JSON.parse(localStorage.getItem("project") ?? "null")?.graphs?.[0]?.nodes?.[4]?.position;
        return p && p[0] === x && p[1] === y;
      },
      { x: start.x - 125, y: start.y + 150 },
    );
    expect(await storedNode(4)).toEqual([start.x - 125, start.y + 150]);
    // Meta, or Ctrl with Shift, switch tabs in a plain browser.
    await page.keyboard.press("Meta+ArrowRight");
    expect(await shownTab()).toBe("Second");
    await page.keyboard.press("Control+Shift+ArrowLeft");
    expect(await shownTab()).toBe("Main");
  });

  it("in the desktop application switches tabs with the bare arrows and moves with Shift+Alt", async () => {
    await open("custom");
    const start = await nodeAt(4);
    await page.click(header(4));
    await page.keyboard.press("ArrowRight");
    expect(await shownTab()).toBe("Second");
    await page.keyboard.press("ArrowRight");
    expect(await shownTab()).toBe("Second");
    await page.keyboard.press("ArrowLeft");
    expect(await shownTab()).toBe("Main");
    await page.click(header(4));
    await page.keyboard.press("Shift+Alt+ArrowRight");
    await page.keyboard.press("Meta+ArrowLeft");
    expect(await nodeAt(4)).toMatchObject({ x: start.x + 150 - 25, y: start.y });
    expect(await shownTab()).toBe("Main");
  });

  it("leaves keys typed in form fields, dialogs and open menus to them", async () => {
    await open("browser");
    await page.click(header(4));
    // Stand-ins for a settings panel's fields, outside the editor.
    await page.evaluate(() => {
      const form = document.createElement("div");
      form.innerHTML =
        '<input id="field" value="abc"><input id="check" type="checkbox"><div role="dialog"><button id="ok">OK</button></div>';
      document.body.append(form);
    });
    const before = await summary();
    await page.focus("#field");
    await page.keyboard.press("End");
    await page.keyboard.press("Backspace");
    await page.keyboard.press("ArrowDown");
    await page.focus("#check");
    await page.keyboard.press("Delete");
    await page.focus("#ok");
    await page.keyboard.press("Backspace");
    expect(await page.inputValue("#field")).toBe("ab");
    // A node's context menu moves its own highlight with the arrows.
    await page.click(header(4), { button: "right" });
    await page.waitForSelector('[role="menu"]');
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("Escape");
    expect(await summary()).toEqual(before);
    // Away from the fields the same key deletes the selected node.
    await page.click(header(4));
    await page.keyboard.press("Backspace");
    expect((await summary()).nodes.map((node) => node.id)).not.toContain(4);
  });
});

describe("clipboard", () => {
  it("copies a comment box holding two linked nodes and pastes three items and one link under the pointer", async () => {
    await open("browser");
    // Two linked nodes inside a new box, all made through the node menu.
    await pick(await onCanvas(620, 580), "number source");
    const source = (await summary()).nodes.at(-1)!.id;
    const from = await center(`[data-node="${source}"] [data-pin-side="output"][data-pin="value"]`);
    const drop = await onCanvas(820, 660);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(drop.x, drop.y, { steps: 6 });
    await page.mouse.up();
    await page.click(`${menu} [data-menu-item="schema"]`);
    await rightClick(await onCanvas(600, 550));
    await page.click(`${menu} [data-menu-item="commentBox"]`);
    const before = await summary();
    expect(before.links.find(([output]) => output === `${source}:o:value`)).toBeTruthy();

    await page.keyboard.press("Control+c");
    await toast("3 items copied to clipboard").waitFor();
    const target = await onCanvas(200, 700);
    await page.mouse.move(target.x, target.y);
    await page.keyboard.press("Control+v");
    await page.waitForFunction(
      (count) => {
        const graph = (window as unknown as { editorSummary: () => GraphSummary[] }).editorSummary()[0]!;
        return graph.nodes.length + graph.boxes.length === count;
      },
      before.nodes.length + before.boxes.length + 3,
    );
    const after = await summary();
    const newNodes = after.nodes.filter((node) => !before.nodes.some((old) => old.id === node.id));
    const newBox = after.boxes.filter((box) => !before.boxes.some((old) => old.id === box.id));
    expect(newNodes.map((node) => node.name).sort()).toEqual(["Number Source", "Print Number"]);
    // The box was the copy's top-left: it lands 10 px up and left of the pointer.
    expect(newBox).toEqual([expect.objectContaining({ text: "Comment", x: 190, y: 690 })]);
    const newLinks = after.links.filter(([output]) => newNodes.some((node) => output.startsWith(`${node.id}:`)));
    expect(newLinks).toHaveLength(1);
    expect(newLinks[0]![1]).toHaveLength(1);
    await page.waitForFunction(
      (n) => Object.keys(JSON.parse(localStorage.getItem("project")!).graphs[0].nodes).length === n,
      after.nodes.length,
    );
    await page.screenshot({ path: `${output}clipboard-pasted.png` });
  });

  it("pastes nothing from a bad clipboard text and says so", async () => {
    const before = await summary();
    await page.evaluate(() => navigator.clipboard.writeText("this is not a copied item"));
    await page.mouse.move(...(Object.values(await onCanvas(300, 300)) as [number, number]));
    await page.keyboard.press("Control+v");
    await toast("Nothing was pasted").waitFor();
    await page.waitForTimeout(300); // the notification slides in
    expect(await summary()).toEqual(before);
    await page.screenshot({ path: `${output}clipboard-bad-paste.png` });
  });

  it("reports a copy that the clipboard format cannot hold instead of counting it", async () => {
    await page.getByText("items copied to clipboard").waitFor({ state: "detached" });
    await page.dblclick(header(4));
    await page.locator("input:focus").waitFor();
    await page.keyboard.press("Control+a");
    await page.keyboard.type("Źródło");
    await page.keyboard.press("Enter");
    await page.evaluate(() => navigator.clipboard.writeText("kept"));
    await page.click(header(4));
    await page.keyboard.press("Control+c");
    await toast("Nothing was copied: the selection holds a character above U+00FF").waitFor();
    await page.waitForTimeout(300);
    expect(await page.getByText("items copied to clipboard").count()).toBe(0);
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe("kept");
    await page.screenshot({ path: `${output}clipboard-copy-failed.png` });
    expect(errors).toEqual([]);
  });
});
