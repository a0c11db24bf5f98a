import { describe, expect, it } from "vitest";
import {
  Core,
  ExecutionContext,
  PinCountError,
  asSelection,
  deserializeClipboardItem,
  listPackage,
  loadProjectText,
  logicPackage,
  mapPackage,
  maxPinCount,
  pasteSelection,
  serializeProject,
  utilsPackage,
  type DataInput,
  type DataOutput,
  type Graph,
  type Node,
} from "../src";
import { coreWith } from "./support/coreWith";

// Pin counts that come from a node's data (a count property, the inputs a "Create String" held,
// placeholders, capture groups) are held to one cap, whether the data comes from a file, the
// clipboard or the editor, so that no stored number can build pins without end.

const packages = [utilsPackage, listPackage, mapPackage, logicPackage];

const newCore = () => coreWith(packages);

interface StoredNode {
  schema: [packageName: string, schemaName: string];
  defaultValues?: Record<string, unknown>;
  properties?: Record<string, unknown>;
}

/** A project of one graph "Main": the given node as id 0, an "Append String" as id 1, and the links. */
function projectFile(stored: StoredNode, connections: { from: [number, string]; to: [number, string] }[] = []) {
  const node = (id: number, [packageName, schemaName]: [string, string], defaultValues = {}, properties = {}) => ({
    id,
    name: "",
    position: [id * 300, 0],
    schema: { package: packageName, id: schemaName },
    defaultValues,
    properties,
  });
  return {
    name: "Counts",
    graphIdCounter: 1,
    graphs: [
      {
        id: 0,
        name: "Main",
        nodeIdCounter: 2,
        nodes: {
          "0": node(0, stored.schema, stored.defaultValues, stored.properties),
          "1": node(1, ["Utils", "Append String"], { one: "kept" }),
        },
        connections: connections.map(({ from, to }) => ({ from: { node: from[0], output: from[1] }, to: { node: to[0], input: to[1] } })),
      },
    ],
  };
}

async function opened(file: unknown): Promise<{ core: Core; notes: string[]; graph: Graph }> {
  const core = newCore();
  const notes = await loadProjectText(core, JSON.stringify(file));
  return { core, notes, graph: core.project.graphs.get(0)! };
}

const dataInputs = (node: Node) => node.state.inputs.filter((pin) => pin.variant === "Data");
const cutNote = `The node "%s" (id 0) in the graph "Main" asked for more than ${maxPinCount} pins or entries, the most a node may have; it keeps the first ${maxPinCount}.`;

describe("a node whose stored data asks for too many pins", () => {
  it.each([
    ["Create String", "inputs 1000000", { schema: ["Utils", "Create String"], defaultValues: { "1000000": "x" } }],
    ["Create String", "inputs 50000000", { schema: ["Utils", "Create String"], defaultValues: { "50000000": "x" } }],
    ["Create String", "an input id of 400 digits", { schema: ["Utils", "Create String"], defaultValues: { ["9".repeat(400)]: "x" } }],
    ["List Create", "Entries 1000000", { schema: ["List", "List Create"], properties: { number: 1_000_000 } }],
    ["List Create", "Entries 50000000", { schema: ["List", "List Create"], properties: { number: 50_000_000 } }],
    ["List Create", "Entries as the text 50000000", { schema: ["List", "List Create"], properties: { number: "50000000" } }],
    ["Map Insert", "Entries 50000000", { schema: ["Map", "Map Insert"], properties: { number: 50_000_000 } }],
    ["Switch", "Keys 50000000", { schema: ["Logic", "Switch"], properties: { number: 50_000_000 } }],
  ] as [string, string, StoredNode][])("%s with %s opens cut down to the cap and is named", async (name, _, stored) => {
    const { core, notes, graph } = await opened(projectFile(stored));
    const node = graph.nodes.get(0)!;
    expect(notes).toEqual([cutNote.replace("%s", name)]);
    // The groups of a count property number the cap; "Create String" has the cap's inputs.
    const groups = name === "Map Insert" ? 2 * maxPinCount + 1 : name === "Switch" ? maxPinCount + 1 : maxPinCount;
    expect(dataInputs(node)).toHaveLength(groups);
    if (stored.properties) expect(node.state.properties.number).toBe(maxPinCount);
    // The rest of the project is read as stored.
    expect((graph.nodes.get(1)!.input("one") as DataInput).defaultValue).toBe("kept");

    // What is written now opens as it is.
    const again = await opened(serializeProject(core.project));
    expect(again.notes).toEqual([]);
    expect(dataInputs(again.graph.nodes.get(0)!)).toHaveLength(groups);
  });

  it("loses the links to inputs past the cap, keeps the others, and is written without them", async () => {
    const links = [
      { from: [1, "output"], to: [0, "5"] },
      { from: [1, "output"], to: [0, "1000000"] },
    ] satisfies Parameters<typeof projectFile>[1];
    const { core, notes, graph } = await opened(projectFile({ schema: ["Utils", "Create String"] }, links));
    expect(notes).toHaveLength(1);
    const node = graph.nodes.get(0)!;
    // Once the kept link attaches, the node ends one input after its last linked one, as always.
    expect(dataInputs(node).map((pin) => pin.id)).toEqual(["1", "2", "3", "4", "5", "6"]);
    expect((node.input("5") as DataInput).connection().isSome()).toBe(true);
    expect(serializeProject(core.project).graphs[0]!.connections).toEqual([
      { from: { node: 1, output: "output" }, to: { node: 0, input: "5" } },
    ]);
  });

  it.each([
    ["Create String", { schema: ["Utils", "Create String"], defaultValues: { "3": "c" } }, 3],
    ["Create String", { schema: ["Utils", "Create String"], defaultValues: { [String(maxPinCount)]: "z" } }, maxPinCount],
    ["List Create", { schema: ["List", "List Create"], properties: { number: 3 } }, 3],
    ["List Create", { schema: ["List", "List Create"], properties: { number: maxPinCount } }, maxPinCount],
  ] as [string, StoredNode, number][])("%s within the cap opens unchanged (%j)", async (_, stored, inputs) => {
    const { core, notes, graph } = await opened(projectFile(stored));
    expect(notes).toEqual([]);
    expect(dataInputs(graph.nodes.get(0)!)).toHaveLength(inputs);
    const written = serializeProject(core.project).graphs[0]!.nodes["0"]!;
    if (stored.defaultValues) expect(written.defaultValues).toMatchObject(stored.defaultValues);
    if (stored.properties) expect(written.properties).toEqual(stored.properties);
  });

  it("is refused by a paste, which adds nothing", () => {
    const core = newCore();
    const graph = core.project.createGraph();
    const file = projectFile({ schema: ["Utils", "Create String"], defaultValues: { "50000000": "x" } });
    const item = { type: "selection", origin: [0, 0], nodes: Object.values(file.graphs[0]!.nodes), commentBoxes: [], connections: [] };
    const text = Buffer.from(JSON.stringify(item), "latin1").toString("base64");
    const paste = () => pasteSelection(graph, asSelection(deserializeClipboardItem(text))!, { x: 0, y: 0 });
    expect(paste).toThrow(PinCountError);
    expect(paste).toThrow(`The node "Create String" asks for more than ${maxPinCount} pins or entries, the most a node may have`);
    expect(graph.nodes.size).toBe(0);
  });
});

describe("the editor", () => {
  function place(graph: Graph, packageName: string, schemaName: string): Node {
    return graph.createNode({ schema: graph.core.schema(packageName, schemaName)!, position: { x: 0, y: 0 } });
  }

  it("holds a count property typed by hand to the cap", () => {
    const graph = newCore().project.createGraph();
    const node = place(graph, "List", "List Create");
    node.setProperty("number", 50_000_000);
    expect(node.state.properties.number).toBe(maxPinCount);
    expect(dataInputs(node)).toHaveLength(maxPinCount);
    node.setProperty("number", 2);
    expect(dataInputs(node)).toHaveLength(2);
  });

  it("adds no input past the cap when the last input of a Create String is linked", async () => {
    const { graph } = await opened(projectFile({ schema: ["Utils", "Create String"], defaultValues: { [String(maxPinCount)]: "" } }));
    const node = graph.nodes.get(0)!;
    const source = graph.nodes.get(1)!.output("output")!;
    expect(graph.connectPins(source, node.input(String(maxPinCount))!)).toBe(true);
    expect(dataInputs(node)).toHaveLength(maxPinCount);
  });

  it("gives a template or an expression past the cap inputs or outputs up to the cap only", async () => {
    const graph = newCore().project.createGraph();
    const names = Array.from({ length: maxPinCount + 1 }, (_, i) => `p${i}`);
    const format = place(graph, "Utils", "Format String");
    format.setProperty("string", names.map((name) => `{${name}}`).join("-"));
    expect(dataInputs(format)).toHaveLength(maxPinCount);
    (format.input("p0") as DataInput).setDefaultValue("a");
    const context = new ExecutionContext(format);
    await context.execNode(format);
    // The placeholder left without an input reads as empty text.
    expect(context.data.get(format.output("") as DataOutput)).toBe("a" + "-".repeat(maxPinCount));

    const regex = place(graph, "Utils", "Execute Regex");
    regex.setProperty("regex", names.map((name) => `(?<${name}>a)`).join(""));
    expect(regex.state.outputs.filter((pin) => pin.variant === "Data")).toHaveLength(maxPinCount);
  });
});
