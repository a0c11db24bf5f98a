import { describe, expect, it } from "vitest";
import {
  Core,
  Package,
  createEventBus,
  maxPinCount,
  pasteSelection,
  projectPinBudget,
  serializeClipboardItem,
  serializeGraph,
  serializeProject,
  types,
  utilsPackage,
  type Graph,
  type Node,
  type SelectionItem,
  type WrittenClipboardItem,
} from "@kestrolune/engine";
import { copiedCount, selectionItemOf } from "../../../src/editor/clipboard/copySelection";
import { ClipboardTextError, pasteItem, readClipboardItem } from "../../../src/editor/clipboard/pasteItem";

const ticks = createEventBus<unknown>();
let listening = 0;

function setup() {
  const core = new Core();
  core.registerPackage(() =>
    new Package({ name: "Test" })
      .createSchema({
        name: "Source",
        type: "pure",
        createIO: ({ io }) => io.dataOutput({ id: "out", type: types.int }),
        run: () => undefined,
      })
      .createSchema({ name: "Sink", type: "exec", createIO: ({ io }) => io.dataInput({ id: "in", type: types.int }), run: () => undefined })
      .createSchema({
        name: "Ticker",
        type: "event",
        createIO: ({ io }) => io.execOutput({ id: "exec" }),
        createListener: () => ({
          listen: (fn: (value: unknown) => void) => {
            listening++;
            const stop = ticks.listen(fn);
            return () => {
              listening--;
              stop();
            };
          },
        }),
        run: () => undefined,
      }),
  );
  const graph = core.project.createGraph();
  const schema = (name: string) => core.schema("Test", name)!;
  return { core, graph, schema };
}

const size = { width: 100, height: 50 };
const measure = () => size;
const read = (item: WrittenClipboardItem) => readClipboardItem(serializeClipboardItem(item));
const links = (graph: Graph) => [...graph.connections.entries()].flatMap(([from, to]) => to.map((input) => `${from} -> ${input}`));
/** A copied node of the Test package's schema `name`, as the clipboard holds it. */
const storedNode = (id: number, name: string): SelectionItem["nodes"][number] => ({
  id,
  name,
  position: { x: 0, y: 0 },
  schema: { package: "Test", id: name },
  defaultValues: {},
  properties: {},
  foldPins: false,
});
/** A copied selection at the origin. */
const copiedSelection = (
  nodes: SelectionItem["nodes"],
  parts: Partial<Pick<SelectionItem, "commentBoxes" | "connections">> = {},
): SelectionItem => ({ type: "selection", origin: { x: 0, y: 0 }, nodes, commentBoxes: [], connections: [], ...parts });
const positions = (nodes: Iterable<Node>) => [...nodes].map((node) => [node.id, node.state.position.x, node.state.position.y]);

describe("copying a selection", () => {
  it("takes the nodes inside a copied comment box, with the links among them, and counts three items", () => {
    const { graph, schema } = setup();
    const box = graph.createCommentBox({ position: { x: 0, y: 0 }, size: { x: 400, y: 200 }, text: "Box" });
    const source = graph.createNode({ schema: schema("Source"), position: { x: 10, y: 30 } });
    const sink = graph.createNode({ schema: schema("Sink"), position: { x: 200, y: 30 } });
    const outside = graph.createNode({ schema: schema("Sink"), position: { x: 500, y: 30 } });
    graph.connectPins(source.output("out")!, sink.input("in")!);
    graph.connectPins(source.output("out")!, outside.input("in")!);

    const item = selectionItemOf(
      graph,
      [
        { type: "commentBox", id: box.id },
        { type: "node", id: 999 },
      ],
      measure,
    );
    expect(item).toMatchObject({ type: "selection", origin: [0, 0] });
    expect(copiedCount(item)).toBe(3);
    if (item.type !== "selection") throw new Error("not a selection");
    expect(item.nodes.map((node) => node.id).sort()).toEqual([source.id, sink.id]);
    expect(item.connections).toEqual([{ from: { node: source.id, output: "out" }, to: { node: sink.id, input: "in" } }]);
  });

  it("fails to encode a name above U+00FF", () => {
    const { graph, schema } = setup();
    const node = graph.createNode({ schema: schema("Source"), position: { x: 0, y: 0 }, name: "Źródło" });
    expect(() => serializeClipboardItem(selectionItemOf(graph, [{ type: "node", id: node.id }], measure))).toThrow();
  });
});

describe("pasting a selection", () => {
  it("adds every item under a new id at the anchor, remapping the links among the pasted nodes", () => {
    const { graph, schema } = setup();
    const a = graph.createNode({ schema: schema("Source"), position: { x: 100, y: 100 } });
    const b = graph.createNode({ schema: schema("Sink"), position: { x: 300, y: 150 } });
    const box = graph.createCommentBox({ position: { x: 80, y: 90 }, size: { x: 500, y: 200 }, text: "Box" });
    graph.connectPins(a.output("out")!, b.input("in")!);
    const item = read(selectionItemOf(graph, [{ type: "commentBox", id: box.id }], measure)) as SelectionItem;

    const pasted = pasteSelection(graph, item, { x: 1000, y: 1000 });
    expect(positions(pasted.nodes)).toEqual([
      [3, 1020, 1010],
      [4, 1220, 1060],
    ]);
    expect(pasted.commentBoxes.map((pastedBox) => [pastedBox.id, pastedBox.position])).toEqual([[5, { x: 1000, y: 1000 }]]);
    expect(links(graph)).toEqual(["0:o:out -> 1:i:in", "3:o:out -> 4:i:in"]);
    expect(graph.nodes.size).toBe(4);
    expect(graph.idCounter).toBe(6);
  });

  // Old ids that collide with nodes of the target graph must not capture links.
  it.each<{ name: string; connections: SelectionItem["connections"]; expected: string[] }>([
    {
      name: "a link among pasted nodes",
      connections: [{ from: { node: 7, output: "out" }, to: { node: 8, input: "in" } }],
      expected: ["2:o:out -> 3:i:in"],
    },
    {
      name: "a link from a node not pasted",
      connections: [{ from: { node: 0, output: "out" }, to: { node: 8, input: "in" } }],
      expected: [],
    },
    {
      name: "a link to a node not pasted",
      connections: [{ from: { node: 7, output: "out" }, to: { node: 1, input: "in" } }],
      expected: [],
    },
  ])("keeps $name only when both ends were pasted", ({ connections, expected }) => {
    const { graph, schema } = setup();
    graph.createNode({ schema: schema("Source"), position: { x: 0, y: 0 } });
    graph.createNode({ schema: schema("Sink"), position: { x: 0, y: 0 } });
    const item = copiedSelection([storedNode(7, "Source"), storedNode(8, "Sink")], { connections });
    pasteSelection(graph, item, { x: 0, y: 0 });
    expect(links(graph)).toEqual(expected);
  });

  it("adds nothing when one node cannot be built, and ends the nodes it had built", () => {
    const { graph, schema } = setup();
    graph.createNode({ schema: schema("Source"), position: { x: 0, y: 0 } });
    const item = copiedSelection([storedNode(1, "Ticker"), storedNode(2, "Missing")], {
      commentBoxes: [{ id: 3, position: { x: 0, y: 0 }, size: { x: 10, y: 10 }, text: "", tint: "#FFF" }],
    });
    const before = listening;
    expect(() => pasteSelection(graph, item, { x: 0, y: 0 })).toThrow("Failed to deserialize node");
    expect(graph.nodes.size).toBe(1);
    expect(graph.commentBoxes.size).toBe(0);
    expect(graph.idCounter).toBe(1);
    expect(listening).toBe(before);
  });
});

describe("pasting other items", () => {
  it("reads a bad clipboard text as a ClipboardTextError", () => {
    for (const text of ["", "not base64!", btoa("{}"), btoa('{"type":"selection"}')]) {
      expect(() => readClipboardItem(text)).toThrow(ClipboardTextError);
    }
  });

  it("drops a selection with no canvas under the pointer", async () => {
    const { core, graph, schema } = setup();
    const node = graph.createNode({ schema: schema("Source"), position: { x: 0, y: 0 } });
    const item = read(selectionItemOf(graph, [{ type: "node", id: node.id }], measure));
    expect(await pasteItem(core, item, () => undefined)).toEqual({ type: "dropped" });
    expect(graph.nodes.size).toBe(1);
  });

  it("adds a graph under the project's next graph id, and on failure keeps the counter", async () => {
    const { core, graph, schema } = setup();
    graph.createNode({ schema: schema("Source"), position: { x: 0, y: 0 } });
    const outcome = await pasteItem(core, read({ type: "graph", graph: serializeGraph(graph) }), () => undefined);
    expect(outcome.type === "graph" && outcome.graph.id).toBe(1);
    expect(core.project.graphs.get(1)?.nodes.size).toBe(1);

    const broken = serializeGraph(graph);
    broken.variables.push({ id: 50, name: "V", value: 0, type: { variant: "struct", struct: { variant: "custom", id: 42 } } } as never);
    await expect(pasteItem(core, read({ type: "graph", graph: broken }), () => undefined)).rejects.toThrow("Failed to deserialize graph");
    expect(core.project.graphs.size).toBe(2);
    expect(core.project.graphIdCounter).toBe(2);
  });
});

describe("pasting a project", () => {
  it("replaces the current project, and on failure leaves it as it was", async () => {
    const { core, graph, schema } = setup();
    graph.createNode({ schema: schema("Source"), position: { x: 0, y: 0 } });
    const other = setup();
    other.core.project.name = "Pasted";
    other.core.project.createGraph({ name: "Only" });
    const record = JSON.parse(JSON.stringify(serializeProject(other.core.project)));
    const replaced = core.project;

    await pasteItem(core, read({ type: "project", project: record }), () => undefined);
    expect(core.project).not.toBe(replaced);
    expect(core.project.name).toBe("Pasted");
    expect([...core.project.graphs.values()].map((g) => g.name)).toEqual(["Graph 0", "Only"]);

    const current = core.project;
    const broken = {
      ...record,
      variables: [{ id: 9, name: "V", value: 0, type: { variant: "struct", struct: { variant: "custom", id: 42 } } }],
    };
    await expect(pasteItem(core, read({ type: "project", project: broken }), () => undefined)).rejects.toThrow(
      "Failed to deserialize project",
    );
    expect(core.project).toBe(current);
  });
});

describe("pasting nodes that ask for more pins than a node or a paste may have", () => {
  const createString = {
    id: 4,
    name: "",
    position: [0, 0],
    schema: { package: "Utils", id: "Create String" },
    defaultValues: { "50000000": "x" },
    properties: {},
  };
  const graphOf = (nodes: Record<string, unknown>) => ({ id: 0, name: "G", nodeIdCounter: 5, nodes, commentBoxes: [], connections: [] });
  const refusal = `The node "Create String" asks for more than ${maxPinCount} pins or entries, the most a node may have`;
  // Nodes within the cap each, that ask for more than one paste may add in all.
  const atCap = (id: number) => ({ ...createString, id, defaultValues: { [String(maxPinCount)]: "x" } });
  const overBudget = Array.from({ length: Math.floor(projectPinBudget / (maxPinCount - 1)) + 1 }, (_, i) => atCap(i + 4));
  const budgetRefusal = `With the node "Create String", the pasted nodes ask for more than ${projectPinBudget} pins or entries in all, the most one paste may add`;
  const overBudgetGraph = () => graphOf(Object.fromEntries(overBudget.map((node) => [String(node.id), node])));

  it.each([
    ["a selection", { type: "selection", origin: [0, 0], nodes: [createString], commentBoxes: [], connections: [] }, refusal],
    ["a graph", { type: "graph", graph: graphOf({ "4": createString }) }, refusal],
    ["a project", { type: "project", project: { graphIdCounter: 1, graphs: [graphOf({ "4": createString })] } }, refusal],
    [
      "a selection past the budget",
      { type: "selection", origin: [0, 0], nodes: overBudget, commentBoxes: [], connections: [] },
      budgetRefusal,
    ],
    ["a graph past the budget", { type: "graph", graph: overBudgetGraph() }, budgetRefusal],
    ["a project past the budget", { type: "project", project: { graphIdCounter: 1, graphs: [overBudgetGraph()] } }, budgetRefusal],
  ])("refuses %s holding one, saying which, and adds nothing", async (_, item, reason) => {
    const core = new Core();
    core.registerPackage(utilsPackage);
    const graph = core.project.createGraph();
    const project = core.project;
    const text = btoa(JSON.stringify(item));
    await expect(pasteItem(core, readClipboardItem(text), () => ({ graph, at: { x: 0, y: 0 } }))).rejects.toThrow(reason);
    expect(core.project).toBe(project);
    expect([...core.project.graphs.values()]).toEqual([graph]);
    expect(graph.nodes.size).toBe(0);
  });
});
