import { ReactiveMap } from "@solid-primitives/map";
import { describe, expect, it } from "vitest";
import {
  JSON as JSONType,
  None,
  Some,
  Package,
  defineEnum,
  defineStruct,
  json,
  jsToJson,
  jsonPackage,
  jsonToJs,
  jsonType,
  queryJson,
  typedToJson,
  types,
  type BaseType,
  type JSONValue,
} from "../../src";
import { createOneNodeHarness } from "../support/oneNode";

const mapOf = (entries: [string, JSONValue][]) => json.map(new ReactiveMap(entries));
const keysOf = (value: JSONValue) => (value.variant === "Map" ? [...value.data.value.keys()] : []);

const point = defineStruct("Point", (s) => ({ x: s.field("X", types.int), label: s.field("Label", types.option(types.string)) }));
const shape = defineEnum("Shape", (b) => [b.variant("Empty"), b.variant("Dot", { at: types.struct(point), tags: types.map(types.bool) })]);

describe("the JSON enum", () => {
  it("is registered by the package JSON under the name JSON, Null first", () => {
    const pkg = jsonPackage() as Package;
    expect(pkg.enums.get("JSON")).toBe(JSONType);
    expect(jsonType().serialize()).toEqual({ variant: "enum", enum: { variant: "package", package: "JSON", name: "JSON" } });
    expect(JSONType.variants.map((variant) => variant.name)).toEqual(["Null", "Bool", "Number", "String", "List", "Map"]);
    expect(jsonType().default()).toEqual({ variant: "Null" });
  });
});

describe("typedToJson", () => {
  const tags = new ReactiveMap<string, boolean>([
    ["b", true],
    ["a", false],
  ]);
  // [case, type, value, expected]
  const cases: [string, BaseType, unknown, JSONValue][] = [
    ["Some as Option<int>", types.option(types.int), Some(5), json.number(5)],
    ["None", types.option(types.int), None, json.null()],
    ["a float", types.float, 1.5, json.number(1.5)],
    ["a string", types.string, "s", json.string("s")],
    ["a bool", types.bool, true, json.bool(true)],
    ["a list of options", types.list(types.option(types.string)), [Some("a"), None], json.list([json.string("a"), json.null()])],
    [
      "a map, keeping its order",
      types.map(types.bool),
      tags,
      mapOf([
        ["b", json.bool(true)],
        ["a", json.bool(false)],
      ]),
    ],
    ["a JSON value, unchanged", jsonType(), json.string("x"), json.string("x")],
    [
      "a struct, keyed by field id",
      types.struct(point),
      { x: 1, label: Some("p") },
      mapOf([
        ["x", json.number(1)],
        ["label", json.string("p")],
      ]),
    ],
    ["an enum value without data", types.enum(shape), { variant: "Empty" }, mapOf([["variant", json.string("Empty")]])],
    [
      "an enum value with nested data",
      types.enum(shape),
      { variant: "Dot", data: { at: { x: 2, label: None }, tags } },
      mapOf([
        ["variant", json.string("Dot")],
        [
          "data",
          mapOf([
            [
              "at",
              mapOf([
                ["x", json.number(2)],
                ["label", json.null()],
              ]),
            ],
            [
              "tags",
              mapOf([
                ["b", json.bool(true)],
                ["a", json.bool(false)],
              ]),
            ],
          ]),
        ],
      ]),
    ],
  ];
  it.each(cases)("of %s", (_case, type, value, expected) => {
    expect(typedToJson(type, value)).toEqual(expected);
  });

  it("fails for a struct member that is not a field, even one named like a prototype member", () => {
    const value = JSON.parse('{"x": 1, "__proto__": 2}') as object;
    expect(() => typedToJson(types.struct(point), value)).toThrowError();
    expect(() => typedToJson(types.struct(point), { x: 1, constructor: 2 })).toThrowError();
  });
});

describe("jsToJson and jsonToJs", () => {
  it("converts parsed text, putting index-like keys first", () => {
    const value = jsToJson(JSON.parse('{"b": 1, "2": 2, "a": [1, "x", null, true], "01": 0}'))!;
    expect(keysOf(value)).toEqual(["2", "b", "a", "01"]);
    expect(value).toEqual(
      mapOf([
        ["2", json.number(2)],
        ["b", json.number(1)],
        ["a", json.list([json.number(1), json.string("x"), json.null(), json.bool(true)])],
        ["01", json.number(0)],
      ]),
    );
  });

  it("keeps __proto__ and constructor as ordinary keys both ways", () => {
    const value = jsToJson(JSON.parse('{"__proto__": {"polluted": true}, "constructor": 1}'))!;
    expect(keysOf(value)).toEqual(["__proto__", "constructor"]);
    const back = jsonToJs(value) as Record<string, unknown>;
    expect(Object.getPrototypeOf(back)).toBe(Object.prototype);
    expect(Object.keys(back)).toEqual(["__proto__", "constructor"]);
    expect(Object.hasOwn(back, "__proto__")).toBe(true);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(JSON.stringify(back)).toBe('{"__proto__":{"polluted":true},"constructor":1}');
  });

  it("gives nothing for a value without a JSON form", () => {
    expect(jsToJson(undefined)).toBeUndefined();
    expect(jsToJson(() => 1)).toBeUndefined();
    expect(jsToJson({ a: undefined, b: 1 })).toEqual(mapOf([["b", json.number(1)]]));
  });

  it("makes no Option for a Null, whatever the target", () => {
    expect(jsonToJs(json.null(), types.option(types.int))).toBeNull();
    expect(jsonToJs(json.number(3), types.option(types.int))).toBe(3);
  });

  it("gives records for struct and enum targets", () => {
    const struct = typedToJson(types.struct(point), { x: 1, label: None });
    expect(jsonToJs(struct, types.struct(point))).toEqual({ x: 1, label: null });
    const enumValue = typedToJson(types.enum(shape), { variant: "Dot", data: { at: { x: 0, label: Some("l") }, tags: new ReactiveMap() } });
    expect(jsonToJs(enumValue, types.enum(shape))).toEqual({ variant: "Dot", data: { at: { x: 0, label: "l" }, tags: {} } });
  });

  it("makes maps only where the target type is a map", () => {
    const value = mapOf([["k", mapOf([["inner", json.string("v")]])]]);
    const asMap = jsonToJs(value, types.map(types.map(types.string))) as Map<string, unknown>;
    expect(asMap).toBeInstanceOf(Map);
    expect(asMap.get("k")).toBeInstanceOf(Map);
    const items = jsonToJs(json.list([value]), types.list(types.map(types.string))) as unknown[];
    expect(items[0]).not.toBeInstanceOf(Map);
    expect(items[0]).toEqual({ k: { inner: "v" } });
  });
});

describe("Query JSON paths", () => {
  const doc = () => jsToJson(JSON.parse('{"a": [1, "xyz", null, true], "s": "hey", "o": {"length": 9}}'))!;
  // [query, expected]
  const cases: [string, JSONValue][] = [
    [".a.1", json.string("xyz")],
    [".a.length", json.number(4)],
    [".a.1.2", json.string("z")],
    [".a.1.length", json.number(3)],
    [".s.0", json.string("h")],
    [".o.length", json.number(9)],
    [".a.01", json.null()],
    [".a.4", json.null()],
    [".a.-1", json.null()],
    [".s.3", json.null()],
    [".b", json.null()],
    [".b.c", json.null()],
    [".a.0.x", json.null()],
    [".constructor", json.null()],
    [".__proto__", json.null()],
    ["a", json.null()],
    [".", json.null()],
    ["", json.null()],
  ];
  it.each(cases)("%s", (query, expected) => {
    expect(queryJson(doc(), query)).toEqual(expected);
  });

  it("selects the whole document through the node's property", async () => {
    const h = createOneNodeHarness([jsonPackage]);
    const node = h.node("JSON", "Query JSON", { query: ".o" });
    h.feed(node, "in", jsonType(), doc());
    expect((await h.run(node)).output("out")).toEqual(Some(mapOf([["length", json.number(9)]])));
  });
});

describe("JSON nodes", () => {
  it("Parse JSON converts text and fails on text that is not JSON", async () => {
    const h = createOneNodeHarness([jsonPackage]);
    const node = h.node("JSON", "Parse JSON");
    h.onExec(node, "exec");
    const text = h.feed(node, "in", types.string, '{"a": [1, "x", null, true]}');
    const run = await h.run(node);
    expect(run.output("out")).toEqual(mapOf([["a", json.list([json.number(1), json.string("x"), json.null(), json.bool(true)])]]));
    text.set("{nope");
    await expect(h.run(node)).rejects.toThrowError(SyntaxError);
  });

  it("To JSON converts by the input's resolved type and fails while unlinked", async () => {
    const h = createOneNodeHarness([jsonPackage]);
    const node = h.node("JSON", "To JSON");
    await expect(h.run(node)).rejects.toThrowError("Cannot get default of unconnected wildcard!");
    h.feed(node, "in", types.option(types.int), Some(5));
    expect((await h.run(node)).output("out")).toEqual(json.number(5));
  });

  it("From JSON converts by the type its output is linked to, and fails while it has none", async () => {
    const h = createOneNodeHarness([jsonPackage]);
    const node = h.node("JSON", "From JSON");
    h.feed(node, "in", jsonType(), mapOf([["k", json.string("v")]]));
    await expect(h.run(node)).rejects.toThrowError("Called `Option.unwrap()` on a `None` value");
    h.sink(node, "out", types.map(types.string));
    const out = (await h.run(node)).output("out") as Map<string, string>;
    expect([...out]).toEqual([["k", "v"]]);
  });

  // [node, input, expected]
  const getters: [string, JSONValue, unknown][] = [
    ["JSON Get String", json.string("5"), Some("5")],
    ["JSON Get Number", json.string("5"), None],
    ["JSON Get Number", json.number(5), Some(5)],
    ["JSON Get Boolean", json.bool(false), Some(false)],
    ["JSON Get Boolean", json.null(), None],
    ["JSON Get List", json.list([]), Some([])],
    ["JSON Get Map", json.list([]), None],
  ];
  it.each(getters)("%s of %j", async (name, input, expected) => {
    const h = createOneNodeHarness([jsonPackage]);
    const node = h.node("JSON", name);
    h.feed(node, "in", jsonType(), input);
    expect((await h.run(node)).output("out")).toEqual(expected);
  });

  it("JSON Get List and Get Map hand out the held value itself", async () => {
    const h = createOneNodeHarness([jsonPackage]);
    const held = new ReactiveMap<string, JSONValue>();
    const node = h.node("JSON", "JSON Get Map");
    h.feed(node, "in", jsonType(), json.map(held));
    expect(((await h.run(node)).output("out") as { value: unknown }).value).toBe(held);
  });
});
