// Projects whose nodes ask for a huge number of pins: a "Create String" whose stored input ids
// reach 1,000,000 or 50,000,000, and a "List Create" with that many entries. The numbers are
// small in the file, but each once built a pin per count and hung the page. Opened from a file
// or started from the autosave, such a node opens cut down to the most a node may have and the
// notice names it; the next start is a clean one. Pasted, it is refused with a reason. Many nodes
// that each stay within the cap still share one budget per file: 10,000 of them asking for the
// cap each once took the web process past 6 GB without showing the project.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { centerOf, clickAt, moveTo, pressKeysOnScreen } from "../lib/input";
import { pluginCall } from "../lib/page";
import { anonMiB, pagePid, peakAnonMiBDuring } from "../lib/processMemory";
import { newPageEditor, projectText, startWithProject, type NodeSpec } from "../lib/storedProject";
import { until } from "../lib/until";

/** The most pins or entries a node may have. */
const cap = 1000;

const fixtures: { name: string; node: NodeSpec }[] = [
  { name: "Inputs 1000000", node: { id: 1, package: "Utils", schema: "Create String", defaultValues: { "1000000": "x" } } },
  { name: "Inputs 50000000", node: { id: 1, package: "Utils", schema: "Create String", defaultValues: { "50000000": "x" } } },
  { name: "Entries 1000000", node: { id: 1, package: "List", schema: "List Create", properties: { number: 1_000_000 } } },
  { name: "Entries 50000000", node: { id: 1, package: "List", schema: "List Create", properties: { number: 50_000_000 } } },
];

/** The fixture's node beside a "Print" that the reader must keep as it is. */
const fixtureText = ({ name, node }: (typeof fixtures)[number]) =>
  projectText(name, [node, { id: 2, package: "Utils", schema: "Print", defaultValues: { input: "kept" } }], []);

const cutDownNote = (schema: string) =>
  `The node "${schema}" (id 1) in the graph "Graph 0" asked for more than ${cap} pins or entries, the most a node may have; it keeps the first ${cap}.`;

let app: RunningApp;

beforeAll(async () => {
  app = await startApp();
}, 60_000);

afterAll(async () => {
  await app?.dispose();
});

const bodyText = () => app.session.execute<string>("return window.__oldPage ? '' : document.body.innerText").catch(() => "");
const projectName = () =>
  app.session.execute<string | null>("return document.querySelector('[data-testid=project-name]')?.textContent ?? null");
const inputPins = (node: number) =>
  app.session.execute<number>(`return document.querySelectorAll('[data-node="${node}"] [data-pin-side="input"]').length`);
const nodeViews = () => app.session.execute<number>("return document.querySelectorAll('[data-node]').length");
const answer = (accept: boolean, paths: string[] = []) => app.session.evaluate(pluginCall, "answer_dialog", { accept, paths });
const storedProject = async () => JSON.parse(await app.session.execute<string>("return localStorage.getItem('project')")) as StoredFile;

type StoredFile = { graphs: { nodes: Record<string, { defaultValues: Record<string, unknown>; properties: Record<string, unknown> }> }[] };

/** Waits for a notice holding the text; the page must answer the polls all along. */
const notice = (text: string) => until(bodyText, (t) => t.includes(text), `the notice "${text}"`, 20_000);

/** Waits for the node's view to draw all its inputs (a long node draws its rows over a few frames). */
const allInputsDrawn = (count: number, node = 1) =>
  until(
    () => inputPins(node),
    (drawn) => drawn === count,
    "the node's inputs",
    20_000,
  );

/** The node's view with the cut-down pins, the other node kept, and the page answering. */
async function expectCutDown(): Promise<void> {
  await allInputsDrawn(cap);
  expect(await app.session.execute<number>("return 1 + 1")).toBe(2);
  expect(await app.session.execute<boolean>(`return document.querySelector('[data-node="2"]') !== null`)).toBe(true);
}

/** Stops the app and starts it again over the same folders: the next start reads the autosave. */
async function restartClean(name: string): Promise<void> {
  await app.stop();
  app = await startApp({ folders: app.folders });
  await newPageEditor(app);
  await until(projectName, (shown) => shown === name, "the project after the restart", 20_000);
  await allInputsDrawn(cap);
  expect(await bodyText()).not.toContain("was opened with changes");
  const stored = (await storedProject()).graphs[0]!.nodes["1"]!;
  // What the node now holds is what is stored: nothing past the cap is left to cut again.
  expect(Object.keys(stored.defaultValues).filter((id) => /^\d+$/.test(id) && Number(id) > cap)).toEqual([]);
  if ("number" in stored.properties) expect(stored.properties.number).toBe(cap);
}

describe("a project file whose node asks for a huge number of pins", () => {
  it.each(fixtures)(
    "opens cut down with a notice naming the node ($name), and the next start is clean",
    async (fixture) => {
      const path = join(app.folders.root, `${fixture.name.replace(" ", "-")}.json`);
      writeFileSync(path, fixtureText(fixture));
      await startWithProject(app, "Start", projectText("Start", [], []));
      await answer(false);
      await answer(true, [path]);
      await app.session.execute(`document.querySelector('[title="Load Project"]').click()`);
      await notice(
        `The project file "${fixture.name.replace(" ", "-")}.json" was opened with changes: ${cutDownNote(fixture.node.schema)}`,
      );
      expect(await projectName()).toBe(fixture.name);
      await expectCutDown();
      await saveScreenshot(app.session, `huge-pins-open-${fixture.name.replace(" ", "-")}`);
      await restartClean(fixture.name);
    },
    90_000,
  );
});

describe("an autosave whose node asks for a huge number of pins", () => {
  it.each(fixtures)(
    "starts cut down with a notice naming the node ($name), and the next start is clean",
    async (fixture) => {
      await startWithProject(app, fixture.name, fixtureText(fixture));
      await notice(`The saved project was opened with changes: ${cutDownNote(fixture.node.schema)}`);
      await expectCutDown();
      await restartClean(fixture.name);
    },
    90_000,
  );
});

describe("pasting a node that asks for a huge number of pins", () => {
  /** Puts text on the clipboard from a click, the user's gesture the page's clipboard needs. */
  async function writeClipboard(text: string): Promise<void> {
    await app.session.execute(
      `const button = document.createElement("button");
       button.id = "write-clipboard";
       button.style = "position: fixed; left: 300px; top: 300px; width: 80px; height: 40px; z-index: 99999";
       button.onclick = () => navigator.clipboard.writeText(arguments[0]).then(() => (window.__written = true));
       window.__written = false;
       document.body.append(button);`,
      text,
    );
    await clickAt(app.session, await centerOf(app.session, "#write-clipboard"));
    await until(() => app.session.execute<boolean>("return window.__written"), Boolean, "the clipboard text");
    await app.session.execute(`document.querySelector("#write-clipboard").remove()`);
  }

  const selectionOf = (fixture: (typeof fixtures)[number]) => {
    const nodes = (JSON.parse(fixtureText(fixture)) as { graphs: { nodes: Record<string, unknown> }[] }).graphs[0]!.nodes;
    return { type: "selection", origin: [0, 0], nodes: [nodes["1"]], commentBoxes: [], connections: [] };
  };
  const items = [
    ...fixtures.map((fixture) => ({ name: fixture.name, schema: fixture.node.schema, item: selectionOf(fixture) })),
    { name: "a whole project", schema: "Create String", item: { type: "project", project: JSON.parse(fixtureText(fixtures[1]!)) } },
  ];

  beforeAll(async () => {
    await startWithProject(app, "Paste Here", projectText("Paste Here", [{ id: 2, package: "Utils", schema: "Print" }], []));
  }, 60_000);

  it.each(items)(
    "is refused with a reason, and nothing is added ($name)",
    async ({ schema, item }) => {
      await writeClipboard(Buffer.from(JSON.stringify(item), "latin1").toString("base64"));
      await moveTo(app.session, await centerOf(app.session, '[data-testid="graph-canvas"]'));
      await pressKeysOnScreen(app.session, ["ControlLeft", "KeyV"]);
      await notice(`Nothing was pasted: The node "${schema}" asks for more than ${cap} pins or entries, the most a node may have`);
      expect(await app.session.execute<number>("return 1 + 1")).toBe(2);
      expect(await nodeViews()).toBe(1);
      expect(await projectName()).toBe("Paste Here");
      await saveScreenshot(app.session, "huge-pins-paste-refused");
    },
    60_000,
  );
});

describe("a project file of many nodes that together ask for a huge number of pins", () => {
  /** The most pins or entries a project's stored data may ask for in all. */
  const budget = 10_000;
  /** Nodes asking for the cap each that fit in the budget; the next one is the first cut down. */
  const fitting = Math.floor(budget / (cap - 1));
  const count = 10_000;
  // Side by side, as an editor lays them out, with the first and longest node in view; or all on
  // one spot, as a script may write them, where the last nodes lie on top and one input is left.
  const placements: { name: string; at: (index: number) => [number, number]; drawn: { node: number; inputs: number } }[] = [
    { name: "side by side", at: (index) => [index * 250, 0], drawn: { node: 1, inputs: cap } },
    { name: "all on one spot", at: () => [0, 0], drawn: { node: count, inputs: 1 } },
  ];

  it.each(placements)(
    "opens with the nodes past the budget cut down and named, the page answering and the web process's memory bounded ($name)",
    async ({ name, at, drawn }) => {
      const nodes: NodeSpec[] = Array.from({ length: count }, (_, i) => ({
        id: i + 1,
        package: "Utils",
        schema: "Create String",
        position: at(i),
        defaultValues: { [String(cap)]: "x" },
      }));
      const text = projectText("Many Nodes", nodes, []);
      const path = join(app.folders.root, "many-nodes.json");
      writeFileSync(path, text);
      await startWithProject(app, "Start", projectText("Start", [], []));
      await answer(false);
      await answer(true, [path]);
      const page = pagePid(app);
      const startMiB = anonMiB(page);
      const firstCut = `The node "Create String" (id ${fitting + 1}) in the graph "Graph 0" asked for pins or entries past the ${budget} that a project may ask for in all; it keeps 1.`;
      // The memory is sampled until a node in view has drawn all its inputs.
      const { result: openMs, peak } = await peakAnonMiBDuring(page, async () => {
        const clicked = performance.now();
        await app.session.execute(`document.querySelector('[title="Load Project"]').click()`);
        await notice(`The project file "many-nodes.json" was opened with changes: ${firstCut}`);
        const shown = performance.now() - clicked;
        await allInputsDrawn(drawn.inputs, drawn.node);
        return shown;
      });
      const afterMiB = anonMiB(page);
      console.info(
        `${count} nodes ${name} (${(text.length / 1e6).toFixed(1)} MB) shown with the notice ${Math.round(openMs)} ms after the click; ` +
          `web process ${Math.round(startMiB)} MiB at the start, peak ${Math.round(peak)} MiB, ${Math.round(afterMiB)} MiB after`,
      );
      expect(await bodyText()).toContain(`(${count - fitting - 3} more like this.)`);
      expect(await projectName()).toBe("Many Nodes");
      expect(await app.session.execute<number>("return 1 + 1")).toBe(2);
      expect(peak - startMiB).toBeLessThan(1024);
      await saveScreenshot(app.session, `huge-pins-many-nodes-${name.replaceAll(" ", "-")}`);
    },
    120_000,
  );
});
