import { describe, expect, it } from "vitest";
import {
  ExecutionContext,
  Package,
  defineStruct,
  listPackage,
  serializeProject,
  types,
  utilsPackage,
  variablesPackage,
  type Core,
  type DataInput,
  type Node,
} from "../../src";
import { createOneNodeHarness } from "../support/oneNode";

/** An event node to start runs from. */
function starter(_core: Core): Package {
  return new Package({ name: "Start" }).createEventSchema({
    name: "Go",
    event: "go",
    createIO: ({ io }) => io.execOutput({ id: "out" }),
    run: ({ ctx, io }) => ctx.exec(io),
  });
}

function setup() {
  const h = createOneNodeHarness([variablesPackage, listPackage, utilsPackage, starter]);
  const link = (from: Node, output: string, to: Node, input: string) => {
    const out = from.io.outputs.find((pin) => pin.id === output)!;
    if (!h.graph.connectPins(out, to.input(input)!)) throw new Error(`link ${output} -> ${input}`);
  };
  /** The text the autosave would write, taken at every "modified" the project emits. */
  const written: string[] = [];
  h.core.project.events.listen(() => written.push(JSON.stringify(serializeProject(h.core.project))));
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  return { ...h, link, written, settle };
}

/** The value of the first graph variable in a written project text. */
const variableIn = (text: string) => JSON.parse(text).graphs[0].variables[0].value as unknown;

describe("a variable's list changed through another holder of it", () => {
  // [node, input defaults, list after the change]; each starts from [1, 2, 3].
  const changes: [string, Record<string, unknown>, number[]][] = [
    ["Push List Value", { value: 9 }, [1, 2, 3, 9]],
    ["Insert List Value", { index: 1, value: 9 }, [1, 9, 2, 3]],
    ["Set List Value", { index: -1, value: 9 }, [1, 2, 9]],
    ["Remove List Value", { index: 0 }, [2, 3]],
  ];

  it.each(changes)("%s on the Cache output is written on its own modified", async (name, defaults, after) => {
    const { graph, node, link, written, settle } = setup();
    const id = graph.createVariable({ name: "items", type: types.list(types.int), value: [] });
    const go = node("Start", "Go");
    const create = node("List", "List Create", { number: 3 });
    [1, 2, 3].forEach((value, i) => (create.input(`value-${i}`) as DataInput).setDefaultValue(value));
    const cache = node("Utils", "Cache");
    const set = node("Variables", "Set Graph Variable", { variable: String(id) });
    const change = node("List", name);
    link(create, "", cache, "");
    link(go, "out", cache, "exec");
    link(cache, "exec", set, "exec");
    link(cache, "", set, "");
    link(set, "exec", change, "exec");
    link(cache, "", change, "list");
    for (const [input, value] of Object.entries(defaults)) (change.input(input) as DataInput).setDefaultValue(value);

    written.length = 0;
    new ExecutionContext(go).run(undefined);
    await settle();

    // One text for the Set (the new list), one for the change made through the Cache's output.
    expect(written.map(variableIn)).toEqual([[1, 2, 3], after]);
    expect(graph.variables[0]!.value).toEqual(after);
  });
});

describe("a Get node hands on the variable's own value", () => {
  it("Equal finds the stored list itself equal to what Get gives", async () => {
    const h = setup();
    const list = [1, 2];
    const id = h.graph.createVariable({ name: "items", type: types.list(types.int), value: list });
    const equal = h.node("Utils", "Equal");
    h.link(h.node("Variables", "Get Graph Variable", { variable: String(id) }), "", equal, "one");
    h.feed(equal, "two", types.list(types.int), list);
    expect((await h.run(equal)).output("equal")).toBe(true);
  });

  it("List Includes finds a record read from a variable", async () => {
    const h = setup();
    const point = defineStruct("Point", (b) => ({ x: b.field("X", types.int) }));
    const record = { x: 1 };
    const id = h.graph.createVariable({ name: "point", type: types.struct(point), value: record });
    const includes = h.node("Utils", "List Includes");
    h.link(h.node("Variables", "Get Graph Variable", { variable: String(id) }), "", includes, "input");
    h.feed(includes, "list", types.list(types.struct(point)), [{ x: 1 }, record]);
    expect((await h.run(includes)).output("output")).toBe(true);
  });
});
