import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { centerOf, clickAt, dragBetween, rightClickOnScreen, typeInto, wheelAt, type Point } from "../lib/input";
import { pluginCall } from "../lib/page";
import { printedTexts, reloadOverStorage } from "../lib/storedProject";
import { until } from "../lib/until";

let app: RunningApp;

beforeAll(async () => {
  app = await startApp();
}, 60_000);

afterAll(async () => {
  await app?.dispose();
});

const text = (selector: string) =>
  app.session.execute<string | null>("return document.querySelector(arguments[0])?.innerText ?? null", selector);
// Only on the page started last: the page being replaced is marked.
const exists = (selector: string) =>
  app.session.execute<boolean>("return !window.__oldPage && document.querySelector(arguments[0]) !== null", selector).catch(() => false);
const shown = (selector: string, what: string) => until(() => exists(selector), Boolean, what);
const press = async (selector: string) => clickAt(app.session, await centerOf(app.session, selector));
const shot = (name: string) => saveScreenshot(app.session, name);
/** The shown nodes' ids and header texts, in id order. */
const nodes = () =>
  app.session.execute<[string, string][]>(
    "return [...document.querySelectorAll('[data-node-header]')].map((e) => [e.getAttribute('data-node-header'), e.innerText.trim()])",
  );

async function addNode(at: Point, search: string, name: string): Promise<string> {
  // A real X click: the menu opens on a right-button release, which automation does not report.
  await rightClickOnScreen(app.session, at);
  await shown("[data-testid=schema-menu]", "the node menu");
  await typeInto(app.session, "[data-testid=schema-menu-search]", search);
  const item = await app.session.execute<Point | null>(
    `const item = [...document.querySelectorAll('[data-menu-item=schema]')].find((e) => e.innerText.trim() === arguments[0]);
     if (!item) return null;
     const r = item.getBoundingClientRect();
     return { x: r.x + r.width / 2, y: r.y + r.height / 2 };`,
    name,
  );
  if (!item) throw new Error(`the menu does not list ${name}`);
  const before = new Set((await nodes()).map(([id]) => id));
  await clickAt(app.session, item);
  const added = await until(async () => (await nodes()).find(([id]) => !before.has(id)), Boolean, `the ${name} node`);
  expect(added![1]).toBe(name);
  return added![0];
}

const answer = (accept: boolean, paths: string[] = []) => app.session.evaluate(pluginCall, "answer_dialog", { accept, paths });
const storage = () => app.session.execute<Record<string, string>>("return Object.fromEntries(Object.entries(localStorage))");
const pin = (node: string, side: "input" | "output", id: string) => `[data-node="${node}"] [data-pin-side="${side}"][data-pin="${id}"]`;

describe("a new user's first project", () => {
  it("builds a graph that prints when its variable changes", async () => {
    await app.session.command("POST", "/window/rect", { width: 1200, height: 800 });
    await reloadOverStorage(app, {});
    expect(await text("[data-testid=project-name]")).toBe("New Project");
    expect(await text("[data-testid=editor]")).toContain("No graph selected");
    await shot("first-project-0-empty");

    await press('[title="Create graph"]');
    await shown("[data-testid=graph-canvas]", "the new graph's canvas");
    await press('[data-section="Graph Variables"] [title="Add variable"]');
    await shown('[data-variable="Variable 1"]', "the graph variable");
    await press('[data-section="Print Output"] button');

    const canvas = await centerOf(app.session, "[data-testid=graph-canvas]");
    const changed = await addNode({ x: canvas.x - 250, y: canvas.y - 200 }, "variable changed", "Graph Variable Changed");
    await shot("first-project-1-event-node");
    // The new node is selected: its properties are in the right panel.
    await press('[data-section="Node Properties"] button');
    await press('[data-property="Variable"] button');
    await shown("[role=option]", "the variable choices");
    await press("[role=option]");
    await shown(pin(changed, "output", "output"), "the variable's value output");

    const print = await addNode({ x: canvas.x + 50, y: canvas.y - 50 }, "print", "Print");
    await dragBetween(
      app.session,
      await centerOf(app.session, pin(changed, "output", "exec")),
      await centerOf(app.session, pin(print, "input", "exec")),
    );
    await until(
      () => app.session.execute<string>(`return document.querySelector('${pin(print, "input", "exec")}').getAttribute('data-linked')`),
      (l) => l === "true",
      "the link",
    );
    await typeInto(app.session, `[data-node="${print}"] input`, "Hello from Kestrolune");
    await shot("first-project-2-linked");

    // Back to the graph's own panel: a press on the canvas clears the selection.
    await clickAt(app.session, { x: canvas.x + 100, y: canvas.y + 250 });
    await shown('[data-variable="Variable 1"] input', "the variable's value field");
    await typeInto(app.session, '[data-variable="Variable 1"] input', "x");
    const printed = await until(
      () => printedTexts(app),
      (t) => t.length > 0,
      "the printed text",
    );
    expect(printed[0]).toBe("Hello from Kestrolune");
    await shot("first-project-3-printed");
  });

  it("saves it, and finds it again after a restart and when opening the file", async () => {
    const canvas = await centerOf(app.session, "[data-testid=graph-canvas]");
    const [changed, print] = (await nodes()).map(([id]) => id);
    // A second chain, run once for the project loaded at start-up. (One exec input takes links
    // from one event's chain only.)
    const started = await addNode({ x: canvas.x - 250, y: canvas.y + 150 }, "started", "Kestrolune Started");
    const startPrint = await addNode({ x: canvas.x + 50, y: canvas.y + 200 }, "print", "Print");
    await dragBetween(
      app.session,
      await centerOf(app.session, pin(started, "output", "exec")),
      await centerOf(app.session, pin(startPrint, "input", "exec")),
    );
    await typeInto(app.session, `[data-node="${startPrint}"] input`, "Kestrolune is running");
    const shownNodes = await nodes();
    // A view of its own: panned by the wheel, the Print node selected.
    await wheelAt(app.session, canvas, 40, 60);
    await press(`[data-node-header="${print}"]`);
    await until(
      () => text("[data-info=name]"),
      (t) => t === "Print",
      "the selected Print node",
    );

    const saved = join(app.folders.root, "stream.show.json");
    await answer(true, [saved]);
    await press('[title="Save Project"]');
    await until(
      async () => existsSync(saved) && (await text("[data-testid=project-name]")),
      (name) => name === "stream",
      "the saved file",
    );
    const fileText = readFileSync(saved, "utf8");
    expect(fileText).toMatch(/^\{\n {4}"name": "stream",\n {4}"/);
    const file = JSON.parse(fileText);
    const links = file.graphs[0].connections.map((c: { from: { node: number; output: string }; to: { node: number; input: string } }) =>
      [c.from.node, c.from.output, c.to.node, c.to.input].join(" "),
    );
    expect(links.sort()).toEqual([`${changed} exec ${print} exec`, `${started} exec ${startPrint} exec`]);
    const view = (await storage())["graph-states"];
    await shot("first-project-4-saved");

    await app.stop();
    app = await startApp({ folders: app.folders });
    await shown("[data-testid=graph-canvas]", "the restarted editor's canvas");
    expect(await text("[data-testid=project-name]")).toBe("stream");
    expect(await text("[data-testid=graph-tab]")).toContain("Graph 0");
    expect((await storage())["graph-states"]).toBe(view);
    expect(JSON.parse(view!)[0]).toMatchObject({ translate: { x: 40, y: 60 }, selectedItemIds: [{ type: "node", id: Number(print) }] });
    expect(await nodes()).toEqual(shownNodes);
    // Five seconds after the start, "Kestrolune Started" runs its chain.
    expect(
      await until(
        () => printedTexts(app),
        (t) => t.length > 0,
        "the start-up print",
        10_000,
      ),
    ).toEqual(["Kestrolune is running"]);
    await shot("first-project-5-restarted");

    // Unsaved work goes when the file is opened after answering No.
    await clickAt(app.session, { x: canvas.x + 100, y: canvas.y + 250 });
    await press('[data-section="Graph Variables"] [title="Add variable"]');
    await shown('[data-variable="Variable 2"]', "a second variable");
    await answer(false);
    await answer(true, [saved]);
    await press('[title="Load Project"]');
    await until(
      () => exists('[data-variable="Variable 2"]'),
      (there) => !there,
      "the opened file's project",
    );
    expect(await text("[data-testid=project-name]")).toBe("stream");
    expect(await exists('[data-variable="Variable 1"]')).toBe(true);
    const stored = await storage();
    expect(JSON.parse(stored.currentProjectUrl!)).toBe(saved);
    // The opened project is the autosave at once, so a restart brings back the opened file.
    expect(JSON.parse(stored.project!).graphs[0].variables.map((v: { name: string }) => v.name)).toEqual(["Variable 1"]);
    await shot("first-project-6-opened");
  });

  it("sets a stored project it cannot build aside and starts empty, telling the user", async () => {
    const project = JSON.parse((await storage()).project!);
    // A variable of a struct that no package of this build defines.
    project.graphs[0].variables[0].type = { variant: "struct", struct: { variant: "package", package: "Retired Package", name: "Show" } };
    const unreadable = JSON.stringify(project);
    await reloadOverStorage(app, { project: unreadable, currentProjectUrl: JSON.stringify("/tmp/stream.show.json") });
    await until(
      () => text("body"),
      (t) => t?.includes("could not be read") ?? false,
      "the warning",
    );
    expect(await text("[data-testid=project-name]")).toBe("New Project");
    expect(await text("[data-testid=editor]")).toContain("No graph selected");
    const stored = await storage();
    const [key, ...others] = Object.keys(stored).filter((k) => k.startsWith("project-unreadable-"));
    expect(others).toEqual([]);
    expect(stored[key!]).toBe(unreadable);
    expect(stored.currentProjectUrl).toBeUndefined();
    await new Promise((r) => setTimeout(r, 400)); // let the notice finish sliding in
    await shot("first-project-7-unreadable");
  });
});
