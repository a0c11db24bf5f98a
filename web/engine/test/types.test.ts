import { ReactiveMap } from "@solid-primitives/map";
import { describe, expect, it } from "vitest";
import {
  BaseType,
  Enum,
  Maybe,
  None,
  Some,
  Struct,
  Wildcard,
  defineEnum,
  defineStruct,
  deserializeType,
  types,
  type DefinitionLookup,
  type TypeRef,
} from "../src";

const point = defineStruct("Point", (s) => ({ x: s.field("X", types.int), y: s.field("Y", types.float) }));
point.source = { variant: "package", package: "Geo" };
const shape = defineEnum("Shape", (e) => [e.variant("Empty"), e.variant("Circle", { r: types.float, tags: types.list(types.string) })]);
shape.source = { variant: "package", package: "Geo" };
const custom = defineStruct("Mine", (s) => ({ "0": s.field("Field 0", types.string) }));
custom.source = { variant: "custom", id: 3 };

const lookup: DefinitionLookup = (kind, ref) => {
  if (ref.variant === "custom") {
    if (kind === "enum") throw new Error("");
    return ref.id === 3 ? Some(custom) : None;
  }
  if (ref.package !== "Geo") return None;
  return Maybe<Struct | Enum>(kind === "struct" ? (ref.name === "Point" ? point : undefined) : ref.name === "Shape" ? shape : undefined);
};

describe("type constructors and operations", () => {
  it("shares primitives and makes new composite types that are eq", () => {
    expect(types.int).toBe(types.int);
    const a = types.list(types.int);
    const b = types.list(types.int);
    expect(a).not.toBe(b);
    expect(a.eq(b)).toBe(true);
    expect(types.int.eq(types.float)).toBe(false);
  });

  it("compares struct and enum types by definition identity", () => {
    const twin = defineStruct("Point", (s) => ({ x: s.field("X", types.int), y: s.field("Y", types.float) }));
    expect(types.struct(point).eq(types.struct(point))).toBe(true);
    expect(types.struct(point).eq(types.struct(twin))).toBe(false);
    expect(types.enum(shape).eq(types.enum(shape))).toBe(true);
  });

  // [type, toString, variant]
  const table: [BaseType, string, string][] = [
    [types.int, "Int", "primitive"],
    [types.bool, "Bool", "primitive"],
    [types.list(types.option(types.int)), "List<Option<Int>>", "list"],
    [types.map(types.string), "Map<String>", "map"],
    [types.option(types.list(types.int)), "Option<List<Int>>", "list"],
    [types.struct(point), "Struct(Point)", "struct"],
    [types.enum(shape), "Enum(Shape)", "enum"],
    [types.wildcard(new Wildcard("w")), "Wildcard", "wildcard"],
  ];
  it.each(table)("%s prints and classifies itself", (type, text, variant) => {
    expect(type.toString()).toBe(text);
    expect(type.variant()).toBe(variant);
  });

  it("finds the innermost non-option type", () => {
    const list = types.list(types.int);
    expect(types.option(types.option(list)).getInner()).toBe(list);
  });

  it("makes defaults, new containers each time", () => {
    expect([types.int.default(), types.float.default(), types.string.default(), types.bool.default()]).toEqual([0, 0, "", false]);
    const listType = types.list(types.int);
    expect(listType.default()).not.toBe(listType.default());
    expect(types.map(types.int).default()).toBeInstanceOf(ReactiveMap);
    expect(types.option(types.int).default()).toBe(None);
    expect(types.enum(shape).default()).toEqual({ variant: "Empty" });
    const holder = defineStruct("Holder", (s) => ({ n: s.field("N", types.int), s: s.field("S", types.enum(shape)) }));
    expect(types.struct(holder).default()).toEqual({ n: 0, s: { variant: "Empty" } });
    const withData = defineEnum("D", (e) => [e.variant("V", { a: types.int, b: types.list(types.int) })]);
    expect(types.enum(withData).default()).toEqual({ variant: "V", data: { a: 0, b: [] } });
  });

  it("builds a lazy self-referencing enum on first read", () => {
    let builds = 0;
    const tree: Enum = defineEnum("Tree", (e) =>
      e.lazy(() => {
        builds++;
        return [e.variant("Leaf"), e.variant("Node", { children: types.list(types.enum(tree)) })];
      }),
    );
    expect(builds).toBe(0);
    expect(tree.variants.map((v) => v.name)).toEqual(["Leaf", "Node"]);
    expect(types.enum(tree).default()).toEqual({ variant: "Leaf" });
    expect(tree.variants).toHaveLength(2);
    expect(builds).toBe(1);
  });

  it("renormalises lazy struct fields: the key is the id", () => {
    const node: Struct = defineStruct("Node", (s) => s.lazy(() => ({ next: s.field("Next", types.option(types.struct(node))) })));
    expect(node.fields.next!.id).toBe("next");
    expect(node.fields.next!.name).toBe("Next");
    expect(types.struct(node).default()).toEqual({ next: None });
  });

  it("builds enum values", () => {
    expect(shape.variant("Empty")).toEqual({ variant: "Empty" });
    expect(shape.variant(["Circle", { r: 1 }])).toEqual({ variant: "Circle", data: { r: 1 } });
  });
});

describe("TypeRef", () => {
  const roundTrips: [string, BaseType, TypeRef][] = [
    ["primitive", types.string, "string"],
    [
      "nested",
      types.list(types.map(types.option(types.bool))),
      { variant: "list", item: { variant: "map", value: { variant: "option", inner: "bool" } } },
    ],
    ["package struct", types.struct(point), { variant: "struct", struct: { variant: "package", package: "Geo", name: "Point" } }],
    [
      "package enum",
      types.option(types.enum(shape)),
      { variant: "option", inner: { variant: "enum", enum: { variant: "package", package: "Geo", name: "Shape" } } },
    ],
    ["custom struct", types.struct(custom), { variant: "struct", struct: { variant: "custom", id: 3, name: "Mine" } }],
  ];
  it.each(roundTrips)("%s round trips", (_name, type, ref) => {
    expect(type.serialize()).toEqual(ref);
    const written = type.serialize();
    if (typeof written === "object") expect(Object.keys(written)[0]).toBe("variant");
    const back = deserializeType(JSON.parse(JSON.stringify(ref)), lookup);
    expect(back.eq(type)).toBe(true);
  });

  const malformed: [string, unknown][] = [
    ["another string", "integer"],
    ["a number", 3],
    ["null", null],
    ["unknown variant", { variant: "set", item: "int" }],
    ["missing member", { variant: "list" }],
    ["wrong kind of member", { variant: "map", value: 5 }],
    ["nested bad", { variant: "list", item: { variant: "option", inner: "Int" } }],
    ["bad reference", { variant: "struct", struct: { variant: "package", name: "Point" } }],
    ["custom id as text", { variant: "struct", struct: { variant: "custom", id: "3" } }],
  ];
  it.each(malformed)("refuses %s", (_name, ref) => {
    expect(() => deserializeType(ref, lookup)).toThrow(/Invalid type reference/);
  });

  it("fails on missing definitions and custom enums", () => {
    expect(() => deserializeType({ variant: "struct", struct: { variant: "package", package: "Nope", name: "X" } }, lookup)).toThrow(
      "Struct not found!",
    );
    expect(() =>
      deserializeType({ variant: "list", item: { variant: "enum", enum: { variant: "package", package: "Geo", name: "X" } } }, lookup),
    ).toThrow("Enum not found!");
    expect(() => deserializeType({ variant: "enum", enum: { variant: "custom", id: 3 } }, lookup)).toThrow();
  });

  it("never serialises a wildcard type", () => {
    expect(() => types.wildcard(new Wildcard("w")).serialize()).toThrow("Wildcard cannot be serialized!");
    expect(() => types.list(types.wildcard(new Wildcard("w"))).serialize()).toThrow("Wildcard cannot be serialized!");
  });
});
