// The editor as a new user meets it in the real app: stray right clicks, drags that end over a
// panel, menus near the window's edge, Shift+Tab from a real keyboard, and opening a project.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { centerOf, clickAt, dragBetween, pressKeysOnScreen, rightClickOnScreen, type Point } from "../lib/input";
import { pluginCall } from "../lib/page";
import { projectText, startWithProject } from "../lib/storedProject";
import { until } from "../lib/until";

let app: RunningApp;

/** Kestrolune Started -> Print in graph 0, and a comment box "Scene" below them. */
function firstUseProject(): string {
  const project = JSON.parse(
    projectText(
      "first use",
      [
        { id: 1, package: "Utils", schema: "Kestrolune Started" },
        { id: 2, package: "Utils", schema: "Print" },
      ],
      [[1, "exec", 2, "exec"]],
    ),
  );
  project.graphs[0].commentBoxes = [{ id: 3, position: { x: 0, y: 200 }, size: { x: 300, y: 120 }, text: "Scene", tint: "#FFF" }];
  project.graphs[0].nodeIdCounter = 4;
  return JSON.stringify(project);
}

const session = () => app.session;
const run = <T>(script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const editorState = () => run<string>("return document.querySelector('[data-testid=editor]').getAttribute('data-editor-state')");
const exists = (selector: string) => run<boolean>("return document.querySelector(arguments[0]) !== null", selector);
const shown = (selector: string, what: string) => until(() => exists(selector), Boolean, what);
const gone = (selector: string, what: string) =>
  until(
    () => exists(selector),
    (there) => !there,
    what,
  );
const box = (selector: string) =>
  run<{ left: number; top: number; right: number; bottom: number } | null>(
    "const e = document.querySelector(arguments[0]); if (!e) return null; const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };",
    selector,
  );
const focusedIsMenuSearch = () => run<boolean>("return document.activeElement?.getAttribute('data-testid') === 'schema-menu-search'");
const shot = (name: string) => saveScreenshot(app.session, name);

async function canvasPoint(dx: number, dy: number): Promise<Point> {
  const canvas = await box("[data-testid=graph-canvas]");
  return { x: canvas!.left + dx, y: canvas!.top + dy };
}

/** Back to a known start: the project as written, at a window size, nothing selected or open. */
async function freshStart(width: number, height: number): Promise<void> {
  await app.session.command("POST", "/window/rect", { width, height });
  await startWithProject(app, "first use", firstUseProject());
  await shown('[data-node-header="2"]', "the Print node");
}

async function selectPrint(): Promise<void> {
  await clickAt(session(), await centerOf(session(), '[data-node-header="2"]'));
  await shown('[data-section="Node Info"]', "the Print node's info");
}

beforeAll(async () => {
  app = await startApp();
}, 60_000);

afterAll(async () => {
  await app?.dispose();
});

describe("the editor as a new user meets it", () => {
  it("gives the keys to the node menu after a right click moved it, so Backspace deletes nothing", async () => {
    await freshStart(1200, 800);
    await selectPrint();
    await rightClickOnScreen(session(), await canvasPoint(600, 60));
    await shown("[data-testid=schema-menu]", "the node menu");
    await until(focusedIsMenuSearch, Boolean, "the search field's focus");
    const first = await box("[data-testid=schema-menu]");

    // A second right click elsewhere on the canvas moves the menu.
    await rightClickOnScreen(session(), await canvasPoint(100, 420));
    await until(
      () => box("[data-testid=schema-menu]"),
      (moved) => moved !== null && moved.left !== first!.left,
      "the moved menu",
    );
    await until(focusedIsMenuSearch, Boolean, "the search field's focus after the move");
    await pressKeysOnScreen(session(), ["KeyP"]);
    await until(
      () => run<string>("return document.querySelector('[data-testid=schema-menu-search]').value"),
      (v) => v === "p",
      "typing in the search",
    );
    await pressKeysOnScreen(session(), ["Backspace"]);
    await pressKeysOnScreen(session(), ["Backspace"]);
    await pressKeysOnScreen(session(), ["Escape"]);
    await gone("[data-testid=schema-menu]", "the menu closed by Escape");
    expect(await exists('[data-node-header="2"]')).toBe(true);
    expect(await editorState()).toBe("idle");

    // With the menu open and the focus gone elsewhere (a click on the header), Delete is still
    // no shortcut. The page notes each key after the editor's own window listeners have seen it.
    await rightClickOnScreen(session(), await canvasPoint(600, 60));
    await until(focusedIsMenuSearch, Boolean, "the reopened menu's search field");
    await clickAt(session(), await centerOf(session(), "[data-testid=project-name]"));
    expect(await focusedIsMenuSearch()).toBe(false);
    await run("window.__keysSeen = []; window.addEventListener('keydown', (e) => window.__keysSeen.push(e.code));");
    await pressKeysOnScreen(session(), ["Delete"]);
    await until(
      () => run<string[]>("return window.__keysSeen"),
      (keys) => keys.includes("Delete"),
      "the Delete key in the page",
    );
    expect(await exists('[data-node-header="2"]')).toBe(true);
    expect(await exists("[data-testid=schema-menu]")).toBe(true);
  });

  it("returns to idle when a pin drag is released over a side panel, with no link left following the pointer", async () => {
    await freshStart(1200, 800);
    const from = await centerOf(session(), '[data-node="2"] [data-pin-side="output"][data-pin="exec"]');
    const panel = await centerOf(session(), '[data-section="Graphs"]');
    await dragBetween(session(), from, panel);
    await until(editorState, (state) => state === "idle", "the idle editor");
    await shot("first-use-drag-released-over-panel");
    // Nothing is held: a left press and release on the canvas opens no menu for a pin.
    await clickAt(session(), await canvasPoint(400, 450));
    expect(await editorState()).toBe("idle");
    expect(await exists("[data-testid=schema-menu]")).toBe(false);
  });

  it.each([
    ["a node header", '[data-node-header="2"]'],
    ["a comment box title", '[data-comment-box="3"] button'],
  ])("opens only the item's own menu on a right click on %s", async (_what, selector) => {
    await freshStart(1200, 800);
    await rightClickOnScreen(session(), await centerOf(session(), selector));
    await shown('[role="menu"]', "the item's context menu");
    expect(await run<string>("return document.querySelector('[role=menu]').innerText")).toContain("Rename");
    await new Promise((r) => setTimeout(r, 300));
    expect(await exists("[data-testid=schema-menu]")).toBe(false);
    expect(await editorState()).toBe("idle");
    await pressKeysOnScreen(session(), ["Escape"]);
    await gone('[role="menu"]', "the closed context menu");
  });

  it("keeps the node menu inside a small window, scrolls only its list, and drops the node where it was asked for", async () => {
    await freshStart(800, 600);
    const editorTop = (await box("[data-testid=editor]"))!.top;
    const canvas = (await box("[data-testid=graph-canvas]"))!;
    const at = { x: canvas.right - 20, y: canvas.bottom - 20 };
    await rightClickOnScreen(session(), at);
    await shown("[data-testid=schema-menu]", "the node menu");
    const menu = (await box("[data-testid=schema-menu]"))!;
    const viewport = await run<{ width: number; height: number }>("return { width: innerWidth, height: innerHeight }");
    expect(menu.left).toBeGreaterThanOrEqual(0);
    expect(menu.top).toBeGreaterThanOrEqual(0);
    expect(menu.right).toBeLessThanOrEqual(viewport.width);
    expect(menu.bottom).toBeLessThanOrEqual(viewport.height);

    // The last item is reached by key; the list scrolls, the editor does not.
    await until(focusedIsMenuSearch, Boolean, "the search field's focus");
    await pressKeysOnScreen(session(), ["UpArrow"]);
    await until(
      () => run<string | null>("return document.querySelector('[data-menu-item][data-active]')?.innerText ?? null"),
      Boolean,
      "a highlighted item",
    );
    await shot("first-use-menu-in-small-window");
    expect((await box("[data-testid=editor]"))!.top).toBe(editorTop);
    expect(await run<number>("return document.querySelector('[data-testid=editor]').scrollTop + document.scrollingElement.scrollTop")).toBe(
      0,
    );

    await pressKeysOnScreen(session(), ["Escape"]);
    await gone("[data-testid=schema-menu]", "the closed menu");
    await rightClickOnScreen(session(), at);
    await shown('[data-menu-item="commentBox"]', "the menu's first item");
    await clickAt(session(), await centerOf(session(), '[data-menu-item="commentBox"]'));
    await until(
      () => run<number>("return document.querySelectorAll('[data-comment-box]').length"),
      (n) => n === 2,
      "the new comment box",
    );
    const added = await run<{ left: number; top: number }>(
      "const r = [...document.querySelectorAll('[data-comment-box]')].pop().getBoundingClientRect(); return { left: r.left, top: r.top };",
    );
    expect(Math.abs(added.left - at.x)).toBeLessThan(3);
    expect(Math.abs(added.top - at.y)).toBeLessThan(3);
  });

  it("moves the menu's highlight back with a real Shift+Tab", async () => {
    await freshStart(1200, 800);
    await rightClickOnScreen(session(), await canvasPoint(300, 60));
    await shown("[data-testid=schema-menu]", "the node menu");
    await until(focusedIsMenuSearch, Boolean, "the search field's focus");
    const highlighted = () =>
      run<string | null>("return document.querySelector('[data-menu-item][data-active]')?.getAttribute('data-menu-index') ?? null");
    await pressKeysOnScreen(session(), ["Tab"]);
    await pressKeysOnScreen(session(), ["Tab"]);
    await until(highlighted, (index) => index === "1", "the second item highlighted");
    await pressKeysOnScreen(session(), ["ShiftLeft", "Tab"]);
    await until(highlighted, (index) => index === "0", "the first item highlighted again");
    expect(await focusedIsMenuSearch()).toBe(true);
    await pressKeysOnScreen(session(), ["Escape"]);
    await gone("[data-testid=schema-menu]", "the closed menu");
  });

  it("shows the graph's variables once the only selected node is deleted", async () => {
    await freshStart(1200, 800);
    await selectPrint();
    await pressKeysOnScreen(session(), ["Delete"]);
    await gone('[data-node-header="2"]', "the deleted Print node");
    // The selection still names the deleted node; the panel counts only what exists.
    await shown('[data-panel="Graph"] [data-section="Graph Variables"]', "the graph's variables");
    expect(await exists("[data-multiple-selected]")).toBe(false);
    const states = JSON.parse((await run<string>("return localStorage.getItem('graph-states')"))!);
    expect(states[0].selectedItemIds).toEqual([{ type: "node", id: 2 }]);
    await shot("first-use-deleted-only-node");
  });

  it("clears every selection when a project file is opened, keeping the open tabs", async () => {
    await freshStart(1200, 800);
    await selectPrint();
    const file = join(app.folders.root, "first-use.json");
    writeFileSync(file, firstUseProject());
    await app.session.evaluate(pluginCall, "answer_dialog", { accept: false, paths: [] });
    await app.session.evaluate(pluginCall, "answer_dialog", { accept: true, paths: [file] });
    await clickAt(session(), await centerOf(session(), '[title="Load Project"]'));
    await shown('[data-section="Graph Variables"]', "the graph's own panel");
    expect(await exists('[data-section="Node Info"]')).toBe(false);
    const states = JSON.parse((await run<string>("return localStorage.getItem('graph-states')"))!);
    expect(states).toHaveLength(1);
    expect(states[0].selectedItemIds).toEqual([]);
    expect(await run<string>("return document.querySelector('[data-testid=graph-tab]').innerText")).toContain("Graph 0");
  });
});
