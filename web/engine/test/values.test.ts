import { ReactiveMap } from "@solid-primitives/map";
import { describe, expect, it } from "vitest";
import { BaseType, None, Some, Wildcard, connectTypes, defineEnum, defineStruct, deserializeValue, serializeValue, types } from "../src";

const inner = defineStruct("Inner", (s) => ({ flag: s.field("Flag", types.bool) }));
const outer = defineStruct("Outer", (s) => ({
  name: s.field("Name", types.string),
  items: s.field("Items", types.list(types.struct(inner))),
}));
const result = defineEnum("Result", (e) => [
  e.variant("Nothing"),
  e.variant("Found", { where: types.map(types.option(types.int)), what: types.struct(inner) }),
]);

const mapOf = (entries: [string, unknown][]) => new ReactiveMap<string, unknown>(entries);

// [name, type, live value, JSON form]
const roundTrips: [string, BaseType, unknown, unknown][] = [
  ["int", types.int, 3, 3],
  ["string", types.string, "a", "a"],
  ["bool", types.bool, true, true],
  ["list of options", types.list(types.option(types.int)), [Some(1), None], [1, null]],
  ["option of option", types.option(types.option(types.int)), Some(Some(2)), 2],
  ["None", types.option(types.int), None, null],
  [
    "map keeps order",
    types.map(types.string),
    mapOf([
      ["b", "1"],
      ["a", "2"],
    ]),
    { b: "1", a: "2" },
  ],
  ["struct", types.struct(outer), { name: "n", items: [{ flag: true }] }, { name: "n", items: [{ flag: true }] }],
  ["enum without data", types.enum(result), { variant: "Nothing" }, { variant: "Nothing" }],
  [
    "enum with data",
    types.enum(result),
    { variant: "Found", data: { where: mapOf([["k", Some(1)]]), what: { flag: false } } },
    { variant: "Found", data: { where: { k: 1 }, what: { flag: false } } },
  ],
];

function normalise(value: unknown): unknown {
  if (value instanceof Map) return { map: [...value].map(([k, v]) => [k, normalise(v)]) };
  if (Array.isArray(value)) return value.map(normalise);
  if (value && typeof value === "object" && "isSome" in value) {
    const o = value as { isSome(): boolean; value: unknown };
    return o.isSome() ? { some: normalise(o.value) } : "none";
  }
  if (value && typeof value === "object") return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, normalise(v)]));
  return value;
}

describe("value encoding", () => {
  it.each(roundTrips)("%s round trips", (_name, type, value, json) => {
    const written = serializeValue(value, type);
    expect(JSON.stringify(written)).toBe(JSON.stringify(json));
    const back = deserializeValue(JSON.parse(JSON.stringify(written)), type);
    expect(normalise(back)).toEqual(normalise(value));
  });

  it("puts array-index keys first in ascending order, the others in map order", () => {
    const map = mapOf([
      ["b", 1],
      ["10", 2],
      ["a", 3],
      ["2", 4],
      ["01", 5],
    ]);
    const text = JSON.stringify(serializeValue(map, types.map(types.int)));
    expect(text).toBe('{"2":4,"10":2,"b":1,"a":3,"01":5}');
    const back = deserializeValue(JSON.parse(text), types.map(types.int)) as Map<string, number>;
    expect([...back.keys()]).toEqual(["2", "10", "b", "a", "01"]);
  });

  it("keeps a __proto__ key as an ordinary member", () => {
    const map = mapOf([["__proto__", 1]]);
    const written = serializeValue(map, types.map(types.int));
    expect(JSON.stringify(written)).toBe('{"__proto__":1}');
    const back = deserializeValue(JSON.parse('{"__proto__":{"polluted":1}}'), types.map(types.map(types.int))) as Map<string, unknown>;
    expect(back.has("__proto__")).toBe(true);
    expect(({} as { polluted?: number }).polluted).toBeUndefined();
  });

  it("writes a text, number or boolean unchanged whatever the type", () => {
    expect(serializeValue("x", types.struct(outer))).toBe("x");
    expect(serializeValue(4, types.list(types.int))).toBe(4);
    expect(serializeValue(false, types.option(types.int))).toBe(false);
  });

  it("fails on a struct value missing a field, each side with its own text", () => {
    expect(() => serializeValue({ name: "n" }, types.struct(outer))).toThrowError(new Error("Field items not found in data."));
    expect(() => deserializeValue({ name: "n" }, types.struct(outer))).toThrowError(new Error("Field 'items' not found in data."));
  });

  it("drops members that are not fields when reading", () => {
    expect(deserializeValue({ flag: true, extra: 1 }, types.struct(inner))).toEqual({ flag: true });
  });

  const refused: [string, () => unknown][] = [
    ["unknown variant written", () => serializeValue({ variant: "Gone" }, types.enum(result))],
    ["unknown variant read", () => deserializeValue({ variant: "Gone" }, types.enum(result))],
    ["data on a variant without data", () => serializeValue({ variant: "Nothing", data: {} }, types.enum(result))],
    ["data member the variant lacks", () => deserializeValue({ variant: "Found", data: { odd: 1 } }, types.enum(result))],
    ["record where a list is expected", () => serializeValue({}, types.list(types.int))],
    ["number where a struct is read", () => deserializeValue(3, types.struct(inner))],
    ["plain value where an option is written", () => serializeValue([1], types.option(types.list(types.int)))],
  ];
  it.each(refused)("refuses %s with an error", (_name, call) => {
    expect(call).toThrow();
  });

  it("reads a primitive type's JSON unchanged and converts through a resolved wildcard", () => {
    expect(deserializeValue({ a: 1 }, types.int)).toEqual({ a: 1 });
    const w = new Wildcard("w");
    const wt = types.wildcard(w);
    expect(serializeValue([1], wt)).toBeUndefined();
    connectTypes(types.option(types.int), wt);
    expect(serializeValue(Some(1), wt)).toBe(1);
    expect(deserializeValue(null, wt)).toBe(None);
  });
});
