import { describe, expect, it } from "vitest";
import {
  Core,
  ExecutionContext,
  None,
  Option,
  Package,
  Some,
  asSelection,
  deserializeClipboardItem,
  loadProjectText,
  pasteSelection,
  selectionClipboardItem,
  serializeClipboardItem,
  serializeProject,
  types,
  utilsPackage,
  variablesPackage,
  type CustomStruct,
  type DataInput,
  type DataOutput,
  type Graph,
  type Node,
  type PackageFactory,
} from "../src";
import { coreWith } from "./support/coreWith";

// What a project holds after it was written and read back into a fresh core with the same
// packages: the same values, pins, links and run results, and the same text when written again.

const textOf = (core: Core) => JSON.stringify(serializeProject(core.project));

async function reopened(core: Core, factories: PackageFactory[]): Promise<Core> {
  const fresh = coreWith(factories);
  await loadProjectText(fresh, textOf(core));
  return fresh;
}

const firstGraph = (core: Core): Graph => core.project.graphs.values().next().value!;

function place(graph: Graph, packageName: string, schemaName: string, properties?: Record<string, unknown>): Node {
  const schema = graph.core.schema(packageName, schemaName);
  if (schema === undefined) throw new Error(`No schema ${packageName}/${schemaName}`);
  return graph.createNode({ schema, position: { x: 0, y: 0 }, properties });
}

function link(graph: Graph, from: Node, output: string, to: Node, input: string): void {
  const out = from.state.outputs.find((pin) => pin.id === output);
  const into = to.input(input);
  if (out === undefined || into === undefined || !graph.connectPins(out, into)) throw new Error(`Cannot link ${output} to ${input}`);
}

/** Runs a node as a chain would reach it and gives the value of one of its data outputs. */
async function outputOf(node: Node, outputId: string): Promise<unknown> {
  const context = new ExecutionContext(node);
  await context.execNode(node);
  const pin = node.state.outputs.find((candidate) => candidate.id === outputId) as DataOutput;
  return context.data.get(pin);
}

const inputIds = (node: Node) => node.state.inputs.map((pin) => pin.id);

describe("Create String with an unlinked input before a linked one", () => {
  const packages = [utilsPackage];

  /** "1" holds the text one, "2" is linked to a node giving B: the output is oneB. */
  function build() {
    const core = coreWith(packages);
    const graph = core.project.createGraph();
    const create = place(graph, "Utils", "Create String");
    const a = place(graph, "Utils", "Append String");
    const b = place(graph, "Utils", "Append String");
    (a.input("one") as DataInput).setDefaultValue("A");
    (b.input("one") as DataInput).setDefaultValue("B");
    link(graph, a, "output", create, "1");
    link(graph, b, "output", create, "2");
    graph.disconnectPin(create.input("1")!);
    (create.input("1") as DataInput).setDefaultValue("one");
    return { core, graph, create, b };
  }

  it("keeps its inputs, links and output through a save and a load", async () => {
    const { core, create } = build();
    expect(inputIds(create)).toEqual(["1", "2", "3"]);
    expect(await outputOf(create, "output")).toBe("oneB");

    const again = await reopened(core, packages);
    const loaded = firstGraph(again).nodes.get(create.id)!;
    expect(inputIds(loaded)).toEqual(["1", "2", "3"]);
    expect((loaded.input("2") as DataInput).connection().isSome()).toBe(true);
    expect(await outputOf(loaded, "output")).toBe("oneB");
    expect(textOf(again)).toBe(textOf(core));
  });

  it("keeps them when copied and pasted", async () => {
    const { graph, create, b } = build();
    const text = serializeClipboardItem(selectionClipboardItem({ nodes: [create, b], commentBoxes: [] }));
    const { nodes } = pasteSelection(graph, asSelection(deserializeClipboardItem(text))!, { x: 500, y: 0 });
    const pasted = nodes.find((node) => node.schema.name === "Create String")!;
    expect(inputIds(pasted)).toEqual(["1", "2", "3"]);
    expect(await outputOf(pasted, "output")).toBe("oneB");
  });

  it("starts a hand-written node with its inputs up to the last link, then the empty one", async () => {
    const core = coreWith(packages);
    const node = (id: number, schema: string, defaultValues: Record<string, unknown>) => ({
      id,
      name: "",
      position: [0, 0],
      schema: { package: "Utils", id: schema },
      defaultValues,
    });
    const file = {
      graphIdCounter: 1,
      graphs: [
        {
          id: 0,
          name: "G",
          nodeIdCounter: 2,
          nodes: { "0": node(0, "Create String", {}), "1": node(1, "Append String", { one: "B" }) },
          connections: [{ from: { node: 1, output: "output" }, to: { node: 0, input: "3" } }],
        },
      ],
    };
    await loadProjectText(core, JSON.stringify(file));
    const loaded = firstGraph(core).nodes.get(0)!;
    expect(inputIds(loaded)).toEqual(["1", "2", "3", "4"]);
    expect(await outputOf(loaded, "output")).toBe("B");
  });
});

describe("numbers that are not finite", () => {
  const packages = [variablesPackage, utilsPackage];
  const same = (a: unknown, b: unknown) => expect(Object.is(a, b), `${String(a)} and ${String(b)}`).toBe(true);

  it.each([
    [1, 0, Infinity, '"Infinity"'],
    [-1, 0, -Infinity, '"-Infinity"'],
    [0, 0, NaN, '"NaN"'],
  ])("%d / %d set on a Float variable is written as text and reads back", async (one, two, expected, written) => {
    const core = coreWith(packages);
    const graph = core.project.createGraph();
    const id = graph.createVariable({ name: "ratio", type: types.float, value: 0 });
    const divide = place(graph, "Utils", "Divide Floats");
    (divide.input("one") as DataInput).setDefaultValue(one);
    (divide.input("two") as DataInput).setDefaultValue(two);
    const set = place(graph, "Variables", "Set Graph Variable", { variable: String(id) });
    link(graph, divide, "output", set, "");
    await new ExecutionContext(set).execNode(set);
    same(graph.variables[0]!.value, expected);
    expect(JSON.stringify(serializeProject(core.project).graphs[0]!.variables[0]!.value)).toBe(written);

    const again = await reopened(core, packages);
    same(firstGraph(again).variables[0]!.value, expected);
    expect(textOf(again)).toBe(textOf(core));
  });

  it("keeps them inside lists, maps and options, and as an input's default", async () => {
    const core = coreWith(packages);
    const graph = core.project.createGraph();
    graph.createVariable({ name: "list", type: types.list(types.float), value: [Infinity, NaN, 1.5] });
    graph.createVariable({ name: "map", type: types.map(types.int), value: new Map([["low", -Infinity]]) });
    graph.createVariable({ name: "option", type: types.option(types.float), value: Some(NaN) });
    const divide = place(graph, "Utils", "Divide Floats");
    (divide.input("one") as DataInput).setDefaultValue(-Infinity);

    const again = await reopened(core, packages);
    const [list, map, option] = firstGraph(again).variables.map((variable) => variable.value);
    expect(list).toEqual([Infinity, NaN, 1.5]);
    expect([...(map as Map<string, number>)]).toEqual([["low", -Infinity]]);
    expect(option).toEqual(Some(NaN));
    same((firstGraph(again).nodes.get(divide.id)!.input("one") as DataInput).defaultValue, -Infinity);
    expect(textOf(again)).toBe(textOf(core));
  });

  it("still opens a file that holds null where a float was", async () => {
    const core = coreWith(packages);
    const variable = { id: 0, name: "ratio", value: null, type: "float" };
    await loadProjectText(
      core,
      JSON.stringify({ graphIdCounter: 1, graphs: [{ id: 0, name: "G", nodeIdCounter: 1, nodes: {}, variables: [variable] }] }),
    );
    expect(firstGraph(core).variables[0]!.value).toBeNull();
  });
});

describe("a default on an input whose type holds an unresolved wildcard", () => {
  /** A node with an Option<W> input and a W input, as package code may give defaults to. */
  const wildcardPackage: PackageFactory = () => {
    const p = new Package({ name: "Wild" });
    p.createSchema({
      name: "Hold",
      type: "pure",
      createIO: ({ io }) => {
        const w = types.wildcard(io.wildcard("T"));
        return {
          maybe: io.dataInput({ id: "maybe", type: types.option(w) }),
          plain: io.dataInput({ id: "plain", type: w }),
          out: io.dataOutput({ id: "out", type: w }),
        };
      },
      run: () => undefined,
    });
    return p;
  };

  it.each<[string, string, unknown, unknown]>([
    ["Some(5) on Option<W>", "maybe", Some(5), Some(5)],
    ["Some of a text on Option<W>", "maybe", Some("x"), Some("x")],
    ["Some(Some(5)) on Option<W>", "maybe", Some(Some(5)), Some(5)],
    ["None on Option<W>", "maybe", None, null],
    ["Some(5) on W", "plain", Some(5), 5],
    ["a map on W", "plain", new Map([["a", 1]]), { a: 1 }],
  ])("%s reads back as its type allows, and a second save writes the same text", async (_, inputId, held, after) => {
    const core = coreWith([wildcardPackage]);
    const graph = core.project.createGraph();
    const node = place(graph, "Wild", "Hold");
    (node.input(inputId) as DataInput).setDefaultValue(held);

    const once = await reopened(core, [wildcardPackage]);
    const read = (firstGraph(once).nodes.get(node.id)!.input(inputId) as DataInput).defaultValue;
    expect(read).toEqual(after);
    if (after instanceof Option) expect(read).toBeInstanceOf(Option);
    const twice = await reopened(once, [wildcardPackage]);
    expect(textOf(twice)).toBe(textOf(once));
  });
});

describe("deleting a custom struct", () => {
  /** A struct "Point" and, per case, one thing of the project that uses it. */
  const users: [string, (core: Core, point: CustomStruct) => void, string][] = [
    [
      "a project variable",
      (core, point) => core.project.createVariable({ name: "Here", type: types.struct(point), value: { "0": "" } }),
      'the project variable "Here"',
    ],
    [
      "a graph variable of List<Point>",
      (core, point) =>
        core.project.createGraph({ name: "Main" }).createVariable({ name: "Path", type: types.list(types.struct(point)), value: [] }),
      'the variable "Path" of the graph "Main"',
    ],
    [
      "a custom event field of Map<Point>",
      (core, point) => core.project.createCustomEvent().editFieldType(0, types.map(types.struct(point))),
      'the field "Field 0" of the event "Event 1"',
    ],
    [
      "another struct's field of Option<Point>",
      (core, point) => {
        const line = core.project.createCustomStruct();
        line.name = "Line";
        line.editFieldType("0", types.option(types.struct(point)));
      },
      'the field "Field 0" of the struct "Line"',
    ],
  ];

  function withPoint() {
    const core = coreWith([]);
    // An event made first, so the one a case makes is "Event 1".
    core.project.createCustomEvent();
    const point = core.project.createCustomStruct();
    point.name = "Point";
    // A struct's own fields may name it: that does not keep it.
    point.editFieldType("0", types.option(types.struct(point)));
    return { core, point };
  }

  it.each(users)("is refused while %s uses it, naming that user", (_, use, user) => {
    const { core, point } = withPoint();
    use(core, point);
    expect(core.project.deleteCustomStruct(point.id)).toBe(user);
    expect(core.project.customStructs.get(point.id)).toBe(point);
  });

  it("goes once nothing else uses it, and the project reopens", async () => {
    const { core, point } = withPoint();
    expect(core.project.deleteCustomStruct(point.id)).toBeUndefined();
    expect(core.project.customStructs.size).toBe(0);
    const again = await reopened(core, []);
    expect(textOf(again)).toBe(textOf(core));
  });

  it("left behind by an older version, opens with every user read as String and named in the notes", async () => {
    const { core, point } = withPoint();
    for (const [, use] of users) use(core, point);
    core.project.customStructs.delete(point.id);
    const text = textOf(core);

    const opened = coreWith([]);
    const notes = await loadProjectText(opened, text);
    const project = opened.project;
    expect(project.variables[0]!.type.toString()).toBe("String");
    expect(project.variables[0]!.value).toBe("");
    expect(firstGraph(opened).variables[0]!.type.toString()).toBe("List<String>");
    expect(project.customEvents.get(1)!.fields[0]!.type.toString()).toBe("Map<String>");
    expect(project.customStructs.get(1)!.fields["0"]!.type.toString()).toBe("Option<String>");
    expect(notes).toHaveLength(4);
    for (const note of notes) expect(note).toContain('used the deleted struct "Point"');

    const written = textOf(opened);
    const reread = coreWith([]);
    expect(await loadProjectText(reread, written)).toEqual([]);
    expect(textOf(reread)).toBe(written);
  });
});
