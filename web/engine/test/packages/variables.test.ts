import { describe, expect, it } from "vitest";
import { Package, changeInPlace, types, type BaseType, type Core, type DataInput, type DataOutput, type Node } from "../../src";
import { variablesPackage } from "../../src/packages/variables";
import { createOneNodeHarness } from "../support/oneNode";

/** A package whose "Seen" node records what reaches its inputs, and an event to start runs with. */
function recorder(seen: unknown[][]) {
  return (_core: Core) => {
    const p = new Package({ name: "Rec" });
    p.createEventSchema({
      name: "Go",
      event: "go",
      createIO: ({ io }) => io.execOutput({ id: "out" }),
      run: ({ ctx, io }) => ctx.exec(io),
    });
    p.createSchema({
      name: "Seen",
      type: "exec",
      createIO: ({ io }) => {
        const w = io.wildcard("");
        return [io.dataInput({ id: "a", type: types.wildcard(w) }), io.dataInput({ id: "b", type: types.wildcard(w) })];
      },
      run: ({ ctx, io }) => {
        seen.push(io.map((input) => (input.connection().isSome() ? ctx.getInput(input) : undefined)));
      },
    });
    return p;
  };
}

function setup() {
  const seen: unknown[][] = [];
  const bench = createOneNodeHarness([variablesPackage, recorder(seen)]);
  const { graph } = bench;
  const link = (from: Node, out: string, to: Node, input: string) => {
    if (!graph.connectPins(from.output(out) as DataOutput, to.input(input) as DataInput)) throw new Error(`link ${out} -> ${input}`);
  };
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  return { ...bench, place: bench.node, seen, link, settle };
}

describe("variable nodes", () => {
  it("pins follow the chosen variable: a rename keeps links, a type change drops them", () => {
    const { graph, place, link } = setup();
    const id = graph.createVariable({ name: "count", type: types.int, value: 1 });
    const get = place("Variables", "Get Graph Variable", { variable: String(id) });
    const seen = place("Rec", "Seen");
    link(get, "", seen, "a");
    expect(get.state.outputs.map((pin) => [pin.id, pin.name, pin.variant])).toEqual([["", "count", "Data"]]);

    graph.variables[0]!.name = "total";
    expect(get.output("")!.name).toBe("total");
    expect((seen.input("a") as DataInput).connection().isSome()).toBe(true);

    graph.variables[0]!.type = types.string;
    expect((get.output("") as DataOutput).type).toBe(types.string);
    expect((seen.input("a") as DataInput).connection().isNone()).toBe(true);

    graph.removeVariable(id);
    expect(get.state.outputs).toEqual([]);
  });

  it("a setter with no variable chosen has only its exec pins and does nothing", async () => {
    const { place, run } = setup();
    const set = place("Variables", "Set Graph Variable");
    expect(set.state.inputs.map((pin) => pin.id)).toEqual(["exec"]);
    await expect(run(set)).resolves.toBeDefined();
  });

  it("get and set reach graph and project variables; values pass by reference", async () => {
    const { graph, core, place, run } = setup();
    const list = [1, 2];
    const g = graph.createVariable({ name: "g", type: types.list(types.int), value: list });
    const p = core.project.createVariable({ name: "p", type: types.int, value: 5 });
    const getG = await run(place("Variables", "Get Graph Variable", { variable: String(g) }));
    (getG.output("") as number[]).push(3);
    expect(graph.variables[0]!.value).toEqual([1, 2, 3]);
    expect((await run(place("Variables", "Get Project Variable", { variable: String(p) }))).output("")).toBe(5);

    await run(place("Variables", "Set Project Variable", { variable: String(p) }), { "": 9 });
    expect(core.project.variables[0]!.value).toBe(9);
    // An unlinked list input gives a new empty list.
    await run(place("Variables", "Set Graph Variable", { variable: String(g) }));
    expect(graph.variables[0]!.value).toEqual([]);
  });
});

describe("Graph Variable Changed", () => {
  async function watch(initial: unknown, type: BaseType = types.int) {
    const s = setup();
    const id = s.graph.createVariable({ name: "v", type, value: initial });
    const changed = s.node("Variables", "Graph Variable Changed", { variable: String(id) });
    const seen = s.node("Rec", "Seen");
    s.graph.connectPins(changed.output("exec") as never, seen.input("exec")!);
    s.link(changed, "output", seen, "a");
    s.link(changed, "previousOutput", seen, "b");
    const setter = s.node("Variables", "Set Graph Variable", { variable: String(id) });
    const set = async (value: unknown) => {
      await s.run(setter, { "": value });
      await s.settle();
    };
    return { ...s, id, changed, set };
  }

  it("fires once per replacement with the new and the previous value", async () => {
    const { seen, set, changed } = await watch(1);
    expect(changed.state.outputs.map((pin) => [pin.id, pin.name])).toEqual([
      ["exec", undefined],
      ["output", "v"],
      ["previousOutput", "Previous Value"],
    ]);
    await set(1);
    expect(seen).toEqual([]);
    await set(2);
    await set(2);
    await set(NaN);
    await set(NaN);
    expect(seen).toEqual([
      [2, 1],
      [NaN, 2],
    ]);
  });

  it("compares lists by identity; a change inside a list does not fire", async () => {
    const list = [1];
    const { seen, set, graph } = await watch(list, types.list(types.int));
    await set(list);
    changeInPlace(graph.variables[0]!.value as number[], (held) => held.push(2));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(seen).toEqual([]);
    const next = [3];
    await set(next);
    expect(seen).toEqual([[next, list]]);
  });

  it("stops when its variable is deleted or the node is", async () => {
    const { seen, set, graph, changed } = await watch(1);
    graph.deleteNode(changed);
    await set(2);
    const again = await watch(1);
    again.graph.removeVariable(again.id);
    expect(again.changed.state.outputs.map((pin) => pin.id)).toEqual(["exec"]);
    expect(seen).toEqual([]);
  });
});
