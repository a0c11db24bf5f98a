// The editor in an 800 x 600 window of the real app: nodes are wide enough for their pins' labels,
// and the side panel's row buttons stay where a click reaches them while the panel scrolls.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { centerOf, clickAt } from "../lib/input";
import { projectText, startWithProject } from "../lib/storedProject";
import { until } from "../lib/until";

let app: RunningApp;

const run = <T>(script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const variableCount = () => run<number>("return document.querySelectorAll('[data-variable]').length");

/** Nodes whose outputs have long names, and one with an input (and its value editor) beside an output on one row. */
function smallWindowProject(): string {
  const project = JSON.parse(
    projectText(
      "small window",
      [
        { id: 1, package: "OBS Websocket", schema: "Get Scene List", position: [40, 40] },
        { id: 2, package: "OBS Websocket", schema: "Get Input List", position: [40, 260] },
      ],
      [],
    ),
  );
  // Enough graphs for the Graphs list to scroll.
  for (let id = 1; id < 30; id++) project.graphs.push({ ...project.graphs[0], id, name: `Graph number ${id}`, nodes: {}, connections: [] });
  project.graphIdCounter = 30;
  return JSON.stringify(project);
}

interface Box {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

interface NodeFit {
  node: string;
  box: Box;
  /** Per pin row: the row's box and its parts' boxes (glyph, label, value editor). */
  inputs: { row: Box; parts: Box[] }[];
  outputs: { row: Box; parts: Box[] }[];
  /** Each pin label's height beside its row's: a label that wraps is taller than its row. */
  labels: { text: string; height: number; rowHeight: number }[];
}

const nodeFits = () =>
  run<NodeFit[]>(`
    const box = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, right: r.right, top: r.top, bottom: r.bottom }; };
    const rows = (node, side) => [...node.querySelectorAll('[data-pin-side="' + side + '"]')].map((glyph) => {
      const row = glyph.parentElement;
      return { row: box(row), parts: [...row.children].map(box) };
    });
    return [...document.querySelectorAll("[data-node]")].map((node) => ({
      node: node.querySelector("[data-node-header]").textContent,
      box: box(node),
      inputs: rows(node, "input"),
      outputs: rows(node, "output"),
      labels: [...node.querySelectorAll("[data-pin-side]")].flatMap((glyph) =>
        [...glyph.parentElement.querySelectorAll("span")].map((span) => ({
          text: span.textContent,
          height: span.getBoundingClientRect().height,
          rowHeight: glyph.parentElement.getBoundingClientRect().height,
        })),
      ),
    }));`);

beforeAll(async () => {
  app = await startApp();
  await app.session.command("POST", "/window/rect", { width: 800, height: 600 });
  await startWithProject(app, "small window", smallWindowProject(), { "sidebar-Project": JSON.stringify(["Graphs", "Project Variables"]) });
  await until(
    () => run<number>("return document.querySelectorAll('[data-node]').length"),
    (n) => n === 2,
    "the two nodes",
  );
}, 60_000);

afterAll(async () => {
  await app?.dispose();
});

describe("in an 800 x 600 window", () => {
  it("makes every node wide enough for its longest input beside its longest output, each label on one line", async () => {
    const fits = await nodeFits();
    await saveScreenshot(app.session, "small-window-nodes");
    expect(fits.map((fit) => fit.node)).toEqual(["Get Scene List", "Get Input List"]);
    for (const fit of fits) {
      for (const label of fit.labels) expect(label.height, `${fit.node}: ${label.text}`).toBeLessThanOrEqual(label.rowHeight);
      const parts = [...fit.inputs, ...fit.outputs].flatMap((row) => row.parts);
      for (const part of parts) {
        expect(part.left).toBeGreaterThanOrEqual(fit.box.left);
        expect(part.right).toBeLessThanOrEqual(fit.box.right);
      }
      // Row i of the inputs and row i of the outputs share a line: nothing of one reaches the other.
      for (let i = 0; i < Math.min(fit.inputs.length, fit.outputs.length); i++) {
        const inputEnd = Math.max(...fit.inputs[i].parts.map((part) => part.right));
        const outputStart = Math.min(...fit.outputs[i].parts.map((part) => part.left));
        expect(inputEnd, `${fit.node} row ${i}`).toBeLessThan(outputStart);
      }
    }
  });

  it("keeps the project panel's delete buttons clickable while the panel and its lists scroll", async () => {
    const add = '[data-section="Project Variables"] button[title="Add variable"]';
    for (let i = 0; i < 12; i++) await clickAt(app.session, await centerOf(app.session, add));
    await until(variableCount, (n) => n === 12, "twelve variables, added by real clicks on the toolbar's button");
    // The panel holds more than the window: it scrolls, and so does the variables list.
    expect(
      await run<boolean>("const p = document.querySelector('aside[data-panel=Project]'); return p.scrollHeight > p.clientHeight"),
    ).toBe(true);

    const deleteOf = (name: string) => `[data-variable="${name}"] button[title="Delete variable"]`;
    await clickAt(app.session, await centerOf(app.session, deleteOf("Variable 2")));
    await until(variableCount, (n) => n === 11, "Variable 2 deleted");
    expect(await run<boolean>(`return document.querySelector('[data-variable="Variable 2"]') === null`)).toBe(true);

    // Scrolled to the end of the panel and of the list, the last one's button is reached too.
    await run(`
      const panel = document.querySelector('aside[data-panel=Project]');
      panel.scrollTop = panel.scrollHeight;
      const list = document.querySelector('[data-variable="Variable 12"]').parentElement;
      list.scrollTop = list.scrollHeight;`);
    await saveScreenshot(app.session, "small-window-panel");
    await clickAt(app.session, await centerOf(app.session, deleteOf("Variable 12")));
    await until(variableCount, (n) => n === 10, "Variable 12 deleted");
    expect(await run<boolean>(`return document.querySelector('[data-variable="Variable 12"]') === null`)).toBe(true);
  });
});
