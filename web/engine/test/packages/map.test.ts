import { ReactiveMap } from "@solid-primitives/map";
import { describe, expect, it } from "vitest";
import { None, Some, json, jsonPackage, mapPackage, pinIsConnected, types, type Node } from "../../src";
import { createOneNodeHarness, type OneNodeHarness } from "../support/oneNode";
import { countModified } from "../support/probe";

const stringMap = (entries: [string, string][] = []) => new ReactiveMap<string, string>(entries);

function mapNode(name: string, map: Map<string, string>, properties?: Record<string, unknown>): { h: OneNodeHarness; node: Node } {
  const h = createOneNodeHarness([jsonPackage, mapPackage]);
  const node = h.node("Map", name, properties);
  h.feed(node, "map", types.map(types.string), map);
  return { h, node };
}

describe("Map", () => {
  it("Map Insert sets each entry in order and reports the value now under its key", async () => {
    const map = stringMap([["k", "old"]]);
    const { h, node } = mapNode("Map Insert", map, { number: 2 });
    h.setDefault(node, "key-0", "k");
    h.setDefault(node, "key-1", "k");
    h.feed(node, "value-0", types.string, "first");
    h.feed(node, "value-1", types.string, "second");
    const run = await h.run(node);
    expect([...map]).toEqual([["k", "second"]]);
    expect(run.output("current-0")).toEqual(Some("first"));
    expect(run.output("current-1")).toEqual(Some("second"));
    expect(run.output("map")).toBe(map);
    expect(node.io.inputs.map((pin) => pin.id)).toEqual(["exec", "map", "key-0", "value-0", "key-1", "value-1"]);
    expect(node.io.outputs.map((pin) => pin.id)).toEqual(["exec", "map", "current-0", "current-1"]);
  });

  it("Map Keys follows insertion order; a key set again keeps its place", async () => {
    const map = stringMap();
    const { h, node } = mapNode("Map Insert", map, { number: 3 });
    ["b", "a", "b"].forEach((key, i) => {
      h.setDefault(node, `key-${i}`, key);
      h.feed(node, `value-${i}`, types.string, `${i}`);
    });
    await h.run(node);
    const keys = h.node("Map", "Map Keys");
    h.feed(keys, "map", types.map(types.string), map);
    expect((await h.run(keys)).output("keys")).toEqual(["b", "a"]);
    const values = h.node("Map", "Map Values");
    h.feed(values, "map", types.map(types.string), map);
    expect((await h.run(values)).output("values")).toEqual(["2", "1"]);
  });

  it("Map Get passes the map through and gives Some or None per key", async () => {
    const map = stringMap([["a", "1"]]);
    const { h, node } = mapNode("Map Get", map, { number: 2 });
    h.setDefault(node, "key-0", "a");
    h.setDefault(node, "key-1", "z");
    const run = await h.run(node);
    expect(run.output("map")).toBe(map);
    expect(run.output("value-0")).toEqual(Some("1"));
    expect(run.output("value-1")).toBe(None);
  });

  // [key, output, map after]
  const removals: [string, unknown, [string, string][]][] = [
    ["a", Some("1"), [["b", "2"]]],
    [
      "z",
      None,
      [
        ["a", "1"],
        ["b", "2"],
      ],
    ],
    [
      "__proto__",
      None,
      [
        ["a", "1"],
        ["b", "2"],
      ],
    ],
  ];
  it.each(removals)("Map Remove of %s", async (key, out, after) => {
    const map = stringMap([
      ["a", "1"],
      ["b", "2"],
    ]);
    const { h, node } = mapNode("Map Remove", map);
    h.setDefault(node, "key", key);
    expect((await h.run(node)).output("out")).toEqual(out);
    expect([...map]).toEqual(after);
  });

  it("Map Contains, Size and Clear work on the map they were given", async () => {
    const map = stringMap([["constructor", "1"]]);
    const { h, node } = mapNode("Map Contains", map);
    h.setDefault(node, "key", "constructor");
    expect((await h.run(node)).output("out")).toBe(true);
    h.setDefault(node, "key", "toString");
    expect((await h.run(node)).output("out")).toBe(false);
    const size = h.node("Map", "Map Size");
    h.feed(size, "map", types.map(types.string), map);
    expect((await h.run(size)).output("size")).toBe(1);
    const clear = h.node("Map", "Map Clear");
    h.feed(clear, "map", types.map(types.string), map);
    await h.run(clear);
    expect(map.size).toBe(0);
  });

  it("Map Create keeps the first position and the later value of a repeated key", async () => {
    const h = createOneNodeHarness([jsonPackage, mapPackage]);
    const node = h.node("Map", "Map Create", { number: 3 });
    ["x", "y", "x"].forEach((key, i) => {
      h.setDefault(node, `key-${i}`, key);
      h.feed(node, `value-${i}`, types.int, i);
    });
    const made = (await h.run(node)).output("") as Map<string, number>;
    expect([...made]).toEqual([
      ["x", 2],
      ["y", 1],
    ]);
  });

  it("lowering Entries of Map Create drops the last entry's pins with their links and keeps the others", () => {
    const h = createOneNodeHarness([jsonPackage, mapPackage]);
    const node = h.node("Map", "Map Create", { number: 3 });
    for (let i = 0; i < 3; i++) h.feed(node, `value-${i}`, types.int, i);
    const kept = node.input("value-1");
    const modified = countModified(h.graph);
    node.setProperty("number", 2);
    expect(node.io.inputs.map((pin) => pin.id)).toEqual(["key-0", "value-0", "key-1", "value-1"]);
    expect(node.input("value-1")).toBe(kept);
    expect(node.io.inputs.filter((pin) => pin.id.startsWith("value")).every(pinIsConnected)).toBe(true);
    expect(modified.count).toBeGreaterThan(0);
    node.setProperty("number", 3);
    expect(pinIsConnected(node.input("value-2")!)).toBe(false);
  });

  it("JSON Map Create converts each value by its own pin's type", async () => {
    const h = createOneNodeHarness([jsonPackage, mapPackage]);
    const node = h.node("Map", "JSON Map Create", { number: 3 });
    const entries: [string, ReturnType<typeof types.list> | typeof types.int | ReturnType<typeof types.option>, unknown][] = [
      ["n", types.int, 1],
      ["l", types.list(types.string), ["a"]],
      ["o", types.option(types.bool), None],
    ];
    entries.forEach(([key, type, value], i) => {
      h.setDefault(node, `key-${i}`, key);
      h.feed(node, `value-${i}`, type, value);
    });
    const made = (await h.run(node)).output("") as Map<string, unknown>;
    expect([...made]).toEqual([
      ["n", json.number(1)],
      ["l", json.list([json.string("a")])],
      ["o", json.null()],
    ]);
  });

  it("JSON Map Create fails for an entry whose value is not linked with the wildcard's own message", async () => {
    const h = createOneNodeHarness([jsonPackage, mapPackage]);
    const node = h.node("Map", "JSON Map Create", { number: 2 });
    h.setDefault(node, "key-0", "linked");
    h.feed(node, "value-0", types.int, 1);
    await expect(h.run(node)).rejects.toThrowError("Cannot get default of unconnected wildcard!");
  });
});
