import { describe, expect, it } from "vitest";
import {
  Core,
  PinCountError,
  asSelection,
  deserializeClipboardItem,
  listPackage,
  loadProjectText,
  logicPackage,
  maxPinCount,
  pasteGraph,
  pasteSelection,
  projectPinBudget,
  serializeProject,
  utilsPackage,
  type Graph,
  type Node,
} from "../src";
import { coreWith } from "./support/coreWith";

// The pins that the stored data of one file, autosave or paste asks for are held to one budget
// in all, beside the cap per node: many nodes each within the cap could still ask for millions.

const newCore = () => coreWith([utilsPackage, listPackage, logicPackage]);

type Stored = { schema: [string, string]; defaultValues?: Record<string, unknown>; properties?: Record<string, unknown> };
type Link = [from: number, output: string, to: number, input: string];

/** Nodes that ask for the per-node cap each; this many of them use up the budget exactly. */
const fullNodesInBudget = Math.floor(projectPinBudget / (maxPinCount - 1));
const fullCreateString: Stored = { schema: ["Utils", "Create String"], defaultValues: { [String(maxPinCount)]: "x" } };
const full = (count: number): Stored[] => Array.from({ length: count }, () => fullCreateString);
const ordinary: Stored = { schema: ["Utils", "Create String"], defaultValues: { "1": "a" } };
const source: Stored = { schema: ["Utils", "Append String"] };

/** One graph "Main" per list of nodes; node ids run on across graphs, in order. */
function projectFile(graphs: Stored[][], links: Link[] = []) {
  let id = 0;
  return {
    name: "Budget",
    graphIdCounter: graphs.length,
    graphs: graphs.map((nodes, graphId) => {
      const first = id;
      const written = Object.fromEntries(
        nodes.map((stored) => {
          const nodeId = id++;
          const [pkg, schema] = stored.schema;
          const node = { id: nodeId, name: "", position: [0, 0], schema: { package: pkg, id: schema } };
          return [String(nodeId), { ...node, defaultValues: stored.defaultValues ?? {}, properties: stored.properties ?? {} }];
        }),
      );
      const inGraph = ([from]: Link) => from >= first && from < id;
      return {
        id: graphId,
        name: graphId === 0 ? "Main" : `Graph ${graphId}`,
        nodeIdCounter: id,
        nodes: written,
        connections: links.filter(inGraph).map(([from, output, to, input]) => ({ from: { node: from, output }, to: { node: to, input } })),
      };
    }),
  };
}

async function opened(file: unknown): Promise<{ core: Core; notes: string[]; nodes: Map<number, Node> }> {
  const core = newCore();
  const notes = await loadProjectText(core, JSON.stringify(file));
  const nodes = new Map([...core.project.graphs.values()].flatMap((graph) => [...graph.nodes]));
  return { core, notes, nodes };
}

const dataIds = (node: Node, side: "inputs" | "outputs") => node.state[side].filter((pin) => pin.variant === "Data").map((pin) => pin.id);
const budgetNote = (id: number, graph: string, schema: string, kept: number) =>
  `The node "${schema}" (id ${id}) in the graph "${graph}" asked for pins or entries past the ${projectPinBudget} that a project may ask for in all; it keeps ${kept}.`;
const numbered = (count: number, from = 1) => Array.from({ length: count }, (_, i) => String(i + from));
const groupIds = (prefix: string, count: number) => Array.from({ length: count }, (_, i) => `${prefix}-${i}`);

describe("a project whose nodes ask for more pins in all than the budget", () => {
  const past = fullNodesInBudget; // the id of the first node past the budget in one graph of full nodes
  const placeholders = Array.from({ length: maxPinCount }, (_, i) => `{p${i}}`).join("");
  const captures = Array.from({ length: maxPinCount }, (_, i) => `(?<g${i}>a)`).join("");

  it.each<{ name: string; graphs: Stored[][]; links?: Link[]; notes: string[]; check: (nodes: Map<number, Node>) => void }>([
    {
      name: "full nodes that fit, and ordinary nodes beside them, open untouched",
      graphs: [[...full(fullNodesInBudget), ...Array.from({ length: 300 }, () => ordinary)]],
      notes: [],
      check: (nodes) => {
        expect(dataIds(nodes.get(past - 1)!, "inputs")).toHaveLength(maxPinCount);
        expect(dataIds(nodes.get(past + 299)!, "inputs")).toEqual(["1"]);
      },
    },
    {
      name: "a Create String past it keeps the inputs its links reach",
      graphs: [[...full(fullNodesInBudget), fullCreateString, source]],
      links: [[past + 1, "output", past, "7"]],
      notes: [budgetNote(past, "Main", "Create String", 7)],
      // Once the link attaches, the node ends one input after its last linked one, as always.
      check: (nodes) => expect(dataIds(nodes.get(past)!, "inputs")).toEqual(numbered(8)),
    },
    {
      name: "a List Create past it keeps the entries its links reach, and holds that count",
      graphs: [[...full(fullNodesInBudget), { schema: ["List", "List Create"], properties: { number: maxPinCount } }, source]],
      links: [[past + 1, "output", past, "value-4"]],
      notes: [budgetNote(past, "Main", "List Create", 5)],
      check: (nodes) => {
        expect(dataIds(nodes.get(past)!, "inputs")).toEqual(groupIds("value", 5));
        expect(nodes.get(past)!.state.properties.number).toBe(5);
      },
    },
    {
      name: "a Switch past it keeps the keys its linked exec outputs reach",
      graphs: [
        [...full(fullNodesInBudget), { schema: ["Logic", "Switch"], properties: { number: maxPinCount } }, { schema: ["Utils", "Print"] }],
      ],
      links: [[past, "key-2", past + 1, "exec"]],
      notes: [budgetNote(past, "Main", "Switch", 3)],
      check: (nodes) => expect(dataIds(nodes.get(past)!, "inputs")).toEqual(["switchOn", ...groupIds("key", 3)]),
    },
    {
      name: "a Format String and an Execute Regex past it keep the placeholders and groups up to their last linked one",
      graphs: [
        [
          ...full(fullNodesInBudget),
          { schema: ["Utils", "Format String"], properties: { string: placeholders } },
          { schema: ["Utils", "Execute Regex"], properties: { regex: captures } },
        ],
      ],
      links: [[past + 1, "group-g2", past, "p1"]],
      notes: [budgetNote(past, "Main", "Format String", 2), budgetNote(past + 1, "Main", "Execute Regex", 3)],
      check: (nodes) => {
        expect(dataIds(nodes.get(past)!, "inputs")).toEqual(["p0", "p1"]);
        expect(dataIds(nodes.get(past + 1)!, "outputs")).toEqual(["group-g0", "group-g1", "group-g2"]);
      },
    },
    {
      name: "nodes past it without links keep the schema's one pin or entry, and a smaller node after them still fits",
      graphs: [
        [...full(fullNodesInBudget), { schema: ["List", "List Create"], properties: { number: maxPinCount } }, fullCreateString],
        [{ schema: ["List", "List Create"], properties: { number: projectPinBudget - (maxPinCount - 1) * fullNodesInBudget + 1 } }],
      ],
      notes: [budgetNote(past, "Main", "List Create", 1), budgetNote(past + 1, "Main", "Create String", 1)],
      check: (nodes) => {
        expect(dataIds(nodes.get(past)!, "inputs")).toEqual(["value-0"]);
        expect(nodes.get(past)!.state.properties.number).toBe(1);
        expect(dataIds(nodes.get(past + 1)!, "inputs")).toEqual(["1"]);
        expect(dataIds(nodes.get(past + 2)!, "inputs")).toHaveLength(projectPinBudget - (maxPinCount - 1) * fullNodesInBudget + 1);
      },
    },
    {
      name: "the budget is the file's, shared by its graphs",
      graphs: [full(fullNodesInBudget - 1), full(2)],
      notes: [budgetNote(past, "Graph 1", "Create String", 1)],
      check: (nodes) => expect(dataIds(nodes.get(past - 1)!, "inputs")).toHaveLength(maxPinCount),
    },
    {
      name: "a node past it whose links reach more than is left keeps one pin, without those links",
      graphs: [[...full(fullNodesInBudget), fullCreateString, source]],
      links: [[past + 1, "output", past, String(maxPinCount)]],
      notes: [budgetNote(past, "Main", "Create String", 1)],
      check: (nodes) => expect(dataIds(nodes.get(past)!, "inputs")).toEqual(["1"]),
    },
  ])("$name", async ({ graphs, links, notes, check }) => {
    const { core, notes: read, nodes } = await opened(projectFile(graphs, links));
    expect(read).toEqual(notes);
    check(nodes);
    // What is written now opens as it is, with the links that found their pins.
    const written = serializeProject(core.project);
    const again = await opened(written);
    const cutTemplates = graphs.flat().some((stored) => stored.properties?.string !== undefined);
    if (!cutTemplates) expect(again.notes).toEqual([]);
    const reached = (file: typeof written) => file.graphs.flatMap((graph) => graph.connections);
    expect(reached(written)).toHaveLength((links ?? []).filter(([, , to, input]) => nodes.get(to)!.input(input) !== undefined).length);
  });
});

describe("pasting nodes that ask for more pins in all than the budget", () => {
  const clipboardText = (item: unknown) => Buffer.from(JSON.stringify(item), "latin1").toString("base64");
  const refusal = `With the node "Create String", the pasted nodes ask for more than ${projectPinBudget} pins or entries in all, the most one paste may add`;

  async function fullProject(): Promise<{ graph: Graph; core: Core }> {
    const { core } = await opened(projectFile([full(fullNodesInBudget)]));
    return { core, graph: core.project.graphs.get(0)! };
  }

  it("refuses a selection or a graph past it, and adds nothing", async () => {
    const { core, graph } = await fullProject();
    const nodes = Object.values(projectFile([full(fullNodesInBudget + 1)]).graphs[0]!.nodes);
    const selection = { type: "selection", origin: [0, 0], nodes, commentBoxes: [], connections: [] };
    const paste = () => pasteSelection(graph, asSelection(deserializeClipboardItem(clipboardText(selection)))!, { x: 0, y: 0 });
    expect(paste).toThrow(PinCountError);
    expect(paste).toThrow(refusal);
    expect(graph.nodes.size).toBe(fullNodesInBudget);

    const copied = deserializeClipboardItem(clipboardText({ type: "graph", graph: projectFile([full(fullNodesInBudget + 1)]).graphs[0] }));
    expect(() => pasteGraph(core.project, copied.type === "graph" ? copied.graph : undefined!)).toThrow(refusal);
    expect(core.project.graphs.size).toBe(1);
  });

  it("takes a paste that fits its own budget into a project that used up the file's", async () => {
    const { graph } = await fullProject();
    const nodes = Object.values(projectFile([full(fullNodesInBudget)]).graphs[0]!.nodes);
    const item = asSelection(
      deserializeClipboardItem(clipboardText({ type: "selection", origin: [0, 0], nodes, commentBoxes: [], connections: [] })),
    )!;
    const pasted = pasteSelection(graph, item, { x: 0, y: 0 });
    expect(pasted.nodes.map((node) => dataIds(node, "inputs").length)).toEqual(Array(fullNodesInBudget).fill(maxPinCount));
  });
});
