import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { Core, Package, types, type AnyPin, type Core as CoreType } from "@kestrolune/engine";
import { heldPinOf, PinSummaryCache, suggestedPin, summariesCompatible, type TypeSummary } from "../../../src/editor/menu/pinSummary";

// Types declared by two packages, under the same struct name in both.
function typesPackage(name: string) {
  return (_core: CoreType) => {
    const pkg = new Package({ name });
    pkg.createStruct("Point", (s) => ({ x: s.field("X", types.int) }));
    pkg.createEnum("Shape", (e) => [e.variant("Dot")]);
    return pkg;
  };
}

function build() {
  const core = new Core();
  const shapes = core.registerPackage(typesPackage("Shapes"));
  const other = core.registerPackage(typesPackage("Other"));
  const point = types.struct(shapes.structs.get("Point")!);
  const otherPoint = types.struct(other.structs.get("Point")!);
  const shape = types.enum(shapes.enums.get("Shape")!);
  const probe = new Package({ name: "Probe" })
    .createSchema({
      name: "Wild After List",
      type: "exec",
      createIO: ({ io }) => {
        io.dataInput({ id: "items", type: types.list(types.int) });
        io.dataInput({ id: "value", type: types.wildcard(io.wildcard("w")) });
        io.dataInput({ id: "text", type: types.string });
      },
      run: () => undefined,
    })
    .createSchema({
      name: "Takes Int",
      type: "pure",
      createIO: ({ io }) => io.dataInput({ id: "n", type: types.int }),
      run: () => undefined,
    })
    .createSchema({ name: "Takes Point", type: "pure", createIO: ({ io }) => io.dataInput({ id: "p", type: point }), run: () => undefined })
    .createSchema({ name: "Takes Shape", type: "pure", createIO: ({ io }) => io.dataInput({ id: "s", type: shape }), run: () => undefined })
    .createSchema({
      name: "Gives String",
      type: "pure",
      createIO: ({ io }) => {
        io.dataOutput({ id: "list", type: types.list(types.string) });
        io.dataOutput({ id: "text", type: types.string });
      },
      run: () => undefined,
    })
    .createSchema({
      name: "Scoped",
      type: "base",
      createIO: ({ io }) => {
        io.execInput({ id: "exec" });
        io.scopeInput({ id: "scope" });
        io.scopeOutput({ id: "body", scope: () => undefined });
      },
      run: () => undefined,
    })
    .createSchema({
      name: "Fails Midway",
      type: "pure",
      createIO: ({ io }) => {
        io.dataInput({ id: "first", type: types.string });
        throw new Error("declaring the second pin failed");
      },
      run: () => undefined,
    })
    .createEventSchema({
      name: "Untyped Event",
      event: "tick",
      createIO: ({ io }) => io.dataInput({ id: "t", type: types.string }),
      run: () => undefined,
    });
  core.registerPackage(() => probe);
  const holder = new Package({ name: "Holder" }).createSchema({
    name: "Holder",
    type: "base",
    createIO: ({ io }) => {
      io.execInput({ id: "execIn" });
      io.dataInput({ id: "stringIn", type: types.string });
      io.scopeInput({ id: "scopeIn" });
      io.execOutput({ id: "execOut" });
      io.scopeOutput({ id: "scopeOut", scope: () => undefined });
      io.dataOutput({ id: "string", type: types.string });
      io.dataOutput({ id: "int", type: types.int });
      io.dataOutput({ id: "listOfInt", type: types.list(types.int) });
      io.dataOutput({ id: "point", type: point });
      io.dataOutput({ id: "otherPoint", type: otherPoint });
      io.dataOutput({ id: "shape", type: shape });
      io.dataOutput({ id: "wild", type: types.wildcard(io.wildcard("w")) });
    },
    run: () => undefined,
  });
  core.registerPackage(() => holder);
  const node = core.project.createGraph().createNode({ schema: holder.schema("Holder")!, position: { x: 0, y: 0 } });
  const pin = (id: string): AnyPin => (node.output(id) ?? node.input(id))!;
  return { probe, pin };
}

describe("pin suggestions", () => {
  // A probe reports the failing declaration on the console; the summary is what this checks.
  const quiet = vi.spyOn(console, "error").mockImplementation(() => undefined);
  beforeAll(() => quiet.mockClear());
  afterAll(() => quiet.mockRestore());
  const { probe, pin } = build();
  const cache = new PinSummaryCache();
  const suggestions = (held: string) => {
    const heldPin = heldPinOf(pin(held));
    const listed: Record<string, number> = {};
    for (const schema of probe.schemas.values()) {
      if (schema.type === undefined) continue;
      const index = suggestedPin(heldPin, cache.get(schema));
      if (index !== undefined) listed[schema.name] = index;
    }
    return listed;
  };

  it.each<[string, Record<string, number>]>([
    // The first summarised data input decides: a wildcard after a list input is linked at index 2
    // (the exec input and the list input count).
    ["string", { "Wild After List": 2, "Fails Midway": 0 }],
    ["int", { "Wild After List": 2, "Takes Int": 0 }],
    ["listOfInt", {}],
    ["point", { "Wild After List": 2, "Takes Point": 0 }],
    // Same struct name, other package.
    ["otherPoint", { "Wild After List": 2 }],
    ["shape", { "Wild After List": 2, "Takes Shape": 0 }],
    ["wild", { "Wild After List": 2, "Takes Int": 0, "Takes Point": 0, "Takes Shape": 0, "Fails Midway": 0 }],
    ["execOut", { "Wild After List": 0, Scoped: 0 }],
    ["scopeOut", { Scoped: 1 }],
    // Held inputs look at outputs: the list output is skipped, its index still counts.
    ["stringIn", { "Gives String": 1 }],
    ["execIn", { "Wild After List": 0 }],
    ["scopeIn", { Scoped: 0 }],
  ])("holding %s lists %j", (held, expected) => {
    expect(suggestions(held)).toEqual(expected);
  });

  it("probes each node type once", () => {
    const fresh = new PinSummaryCache();
    for (let round = 0; round < 3; round++) for (const schema of probe.schemas.values()) if (schema.type) fresh.get(schema);
    expect(fresh.probes).toBe(7);
  });
});

describe("type summary compatibility", () => {
  const struct = (pkg: string, name: string): TypeSummary => ({ type: "struct", package: pkg, name });
  const enumOf = (pkg: string, name: string): TypeSummary => ({ type: "enum", package: pkg, name });
  it.each<[TypeSummary, TypeSummary, boolean]>([
    ["string", "string", true],
    ["string", "int", false],
    ["int", "float", false],
    ["wildcard", "bool", true],
    [struct("A", "P"), "wildcard", true],
    [struct("A", "P"), struct("A", "P"), true],
    [struct("A", "P"), struct("B", "P"), false],
    [struct("A", "P"), enumOf("A", "P"), false],
    [enumOf("A", "E"), enumOf("A", "E"), true],
    [enumOf("A", "E"), "string", false],
  ])("%j with %j: %s", (a, b, expected) => {
    expect(summariesCompatible(a, b)).toBe(expected);
    expect(summariesCompatible(b, a)).toBe(expected);
  });
});
