import { ReactiveMap } from "@solid-primitives/map";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  Core,
  ExecutionContext,
  None,
  Package,
  Some,
  defineEnum,
  defineStruct,
  types,
  type DataOutput,
  type ExecOutput,
  type ScopeOutput,
} from "../../src";
import { json, jsonType } from "../../src/packages/json";
import { utilsPackage } from "../../src/packages/utils";
import { createOneNodeHarness } from "../support/oneNode";

afterEach(() => {
  vi.restoreAllMocks();
});

describe("Utils package", () => {
  it("has 81 nodes", () => {
    expect(new Core().registerPackage(utilsPackage).schemas.size).toBe(81);
  });
});

describe("values", () => {
  const bench = createOneNodeHarness([utilsPackage]);
  const point = defineStruct("Point", (s) => ({ x: s.field("X", types.int), label: s.field("", types.string) }));

  it("Equal: primitives by value with NaN equal to nothing, other values by identity", async () => {
    const list = [1];
    const cases: [unknown, unknown, boolean][] = [
      [1, 1, true],
      ["a", "b", false],
      [NaN, NaN, false],
      [list, list, true],
      [list, [1], false],
    ];
    for (const [one, two, equal] of cases) {
      const node = bench.node("Utils", "Equal");
      bench.feed(node, "one", types.list(types.int), one);
      bench.feed(node, "two", types.list(types.int), two);
      expect((await bench.run(node)).output("equal")).toBe(equal);
    }
  });

  it("List Includes treats NaN as equal to itself", async () => {
    const node = bench.node("Utils", "List Includes");
    bench.feed(node, "list", types.list(types.float), [1, NaN]);
    expect((await bench.run(node, { input: NaN })).output("output")).toBe(true);
    expect((await bench.run(node, { input: 2 })).output("output")).toBe(false);
  });

  it("Break Struct names outputs by field name, Create Struct names inputs by id", async () => {
    const breaker = bench.node("Utils", "Break Struct");
    expect(breaker.state.outputs).toEqual([]);
    bench.feed(breaker, "", types.struct(point), { x: 3, label: "p" });
    expect(breaker.state.outputs.map((pin) => [pin.id, pin.name])).toEqual([
      ["x", "X"],
      ["label", "label"],
    ]);
    const read = await bench.run(breaker);
    expect([read.output("x"), read.output("label")]).toEqual([3, "p"]);

    const creator = bench.node("Utils", "Create Struct");
    expect(creator.state.inputs).toEqual([]);
    bench.sink(creator, "", types.struct(point));
    expect(creator.state.inputs.map((pin) => [pin.id, pin.name])).toEqual([
      ["x", "x"],
      ["label", "label"],
    ]);
    expect((await bench.run(creator, { x: 7 })).output("")).toEqual({ x: 7, label: "" });
  });

  it("Copy makes new lists and maps and passes other values on", async () => {
    const list = [1, 2];
    const map = new ReactiveMap([["a", 1]]);
    const record = { x: 1 };
    for (const [type, value] of [
      [types.list(types.int), list],
      [types.map(types.int), map],
      [types.struct(point), record],
    ] as const) {
      const node = bench.node("Utils", "Copy");
      bench.feed(node, "", type, value);
      const copy = (await bench.run(node)).output("");
      expect(copy).toEqual(value);
      expect(copy === value).toBe(value === record);
    }
  });

  it("Unwrap Option fails on None; Make Some fails on a missing value", async () => {
    const unwrap = bench.node("Utils", "Unwrap Option");
    bench.feed(unwrap, "input", types.option(types.int), None);
    await expect(bench.run(unwrap)).rejects.toThrow("Called `Option.unwrap()` on a `None` value");
    const or = bench.node("Utils", "Unwrap Option Or");
    bench.feed(or, "input", types.option(types.int), None);
    expect((await bench.run(or, { or: 4 })).output("output")).toBe(4);
    const some = bench.node("Utils", "Make Some");
    bench.feed(some, "in", types.int, undefined);
    await expect(bench.run(some)).rejects.toThrow("Some()");
  });
});

describe("Match and Break Scope", () => {
  const shape = defineEnum("Shape", (e) => [e.variant("Empty"), e.variant("Circle", { r: types.float }), e.variant("Unused")]);

  function matchBench(type: Parameters<ReturnType<typeof createOneNodeHarness>["feed"]>[2], value: unknown) {
    const bench = createOneNodeHarness([utilsPackage]);
    const match = bench.node("Utils", "Match");
    bench.feed(match, "data", type, value);
    return { bench, match };
  }

  it("has one output per enum variant and runs the matching one with its data", async () => {
    const ran: string[] = [];
    const { bench, match } = matchBench(types.enum(shape), { variant: "Circle", data: { r: 2 } });
    expect(match.state.outputs.map((pin) => [pin.id, pin.variant])).toEqual([
      ["Empty", "Exec"],
      ["Circle", "Scope"],
      ["Unused", "Exec"],
    ]);
    expect((match.output("Circle") as ScopeOutput).scope.outputs).toEqual([{ id: "r", type: types.float }]);

    // Break Scope takes the scope's values apart and continues.
    const breaker = bench.node("Utils", "Break Scope");
    expect(breaker.state.outputs).toEqual([]);
    bench.graph.connectPins(match.output("Circle") as ScopeOutput, breaker.input("")!);
    expect(breaker.state.outputs.map((pin) => [pin.id, pin.variant])).toEqual([
      ["", "Exec"],
      ["r", "Data"],
    ]);
    const print = bench.node("Utils", "Print");
    bench.core.printSubscribe((text) => ran.push(text));
    const toText = bench.node("Utils", "Float to String");
    bench.graph.connectPins(breaker.output("") as ExecOutput, print.input("exec")!);
    bench.graph.connectPins(breaker.output("r") as DataOutput, toText.input("float")!);
    bench.graph.connectPins(toText.output("string") as DataOutput, print.input("input")!);
    await bench.run(match);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(ran).toEqual(["2"]);
  });

  it.each([
    [Some(5), "some", { value: 5 }],
    [None, "none", undefined],
  ])("runs %s of an option on its own output", async (value, output, scope) => {
    const { bench, match } = matchBench(types.option(types.int), value);
    expect(match.state.outputs.map((pin) => [pin.id, pin.name])).toEqual([
      ["none", "None"],
      ["some", "Some"],
    ]);
    const seen: [string, unknown][] = [];
    const rec = new Package({ name: "R" });
    bench.core.registerPackage(() =>
      rec.createSchema({
        name: "Rec",
        type: "base",
        createIO: ({ io }) => ({ exec: io.execInput({ id: "exec" }), scope: io.scopeInput({ id: "scope" }) }),
        run: ({ ctx, io }) => void seen.push([output, ctx.getInput(io.scope)]),
      }),
    );
    const recorder = bench.graph.createNode({ schema: rec.schema("Rec")!, position: { x: 0, y: 0 } });
    bench.graph.connectPins(match.output(output) as never, recorder.input(output === "some" ? "scope" : "exec") as never);
    await bench.run(match);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(seen).toEqual([[output, scope]]);
  });
});

describe("random values", () => {
  const bench = createOneNodeHarness([utilsPackage]);

  it.each([
    [0, 1],
    [0.999999, 3],
    [0.5, 2],
  ])("Random Integer In Range 1..3 with r = %d gives %d", async (r, expected) => {
    vi.spyOn(Math, "random").mockReturnValue(r);
    expect((await bench.run(bench.node("Utils", "Random Integer In Range"), { min: 1, max: 3 })).output("output")).toBe(expected);
  });

  it.each([
    [0, -2],
    [0.999999, 2],
  ])("Random Float In Range -2..2 with r = %d stays in [min, max)", async (r, bound) => {
    vi.spyOn(Math, "random").mockReturnValue(r);
    const value = (await bench.run(bench.node("Utils", "Random Float In Range"), { min: -2, max: 2 })).output("output") as number;
    expect(value).toBeCloseTo(bound, 4);
    expect(value < 2).toBe(true);
  });

  it.each([
    [0.49, 0],
    [0.5, 1],
  ])("Random Integer with r = %d gives %d", async (r, expected) => {
    vi.spyOn(Math, "random").mockReturnValue(r);
    expect((await bench.run(bench.node("Utils", "Random Integer"))).output("output")).toBe(expected);
  });

  it("a pure random source is drawn again for each reader; an exec UUID read twice is one value", async () => {
    const draws = [0.1, 0.2];
    vi.spyOn(Math, "random").mockImplementation(() => draws.shift()!);
    const add = bench.node("Utils", "Add Floats");
    const random = bench.node("Utils", "Random Float");
    bench.graph.connectPins(random.output("output") as DataOutput, add.input("one")!);
    bench.graph.connectPins(random.output("output") as DataOutput, add.input("two")!);
    await bench.run(add);
    expect(draws).toEqual([]);

    const uuid = bench.node("Utils", "UUID");
    const append = bench.node("Utils", "Append String");
    bench.graph.connectPins(uuid.output("uuid") as DataOutput, append.input("one")!);
    bench.graph.connectPins(uuid.output("uuid") as DataOutput, append.input("two")!);
    const context = new ExecutionContext(uuid);
    await context.execNode(uuid);
    await context.execNode(append);
    const id = context.data.get(uuid.output("uuid") as DataOutput) as string;
    expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(context.data.get(append.output("output") as DataOutput)).toBe(id + id);
  });

  it("Stringify JSON writes compact text with non-finite numbers as null", async () => {
    const node = bench.node("Utils", "Stringify JSON");
    bench.feed(node, "in", jsonType(), json.list([json.number(1), json.number(Infinity), json.string("x")]));
    expect((await bench.run(node)).output("string")).toBe('[1,null,"x"]');
  });
});
