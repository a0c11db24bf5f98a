import { describe, expect, it } from "vitest";
import { None, Some, listPackage, types } from "../../src";
import { createOneNodeHarness } from "../support/oneNode";

const letters = () => ["a", "b", "c"];

describe("List", () => {
  // [node, index, list before, list after]
  const changes: [string, number, string[], string[]][] = [
    ["Insert List Value", -1, letters(), ["a", "b", "v", "c"]],
    ["Insert List Value", 10, letters(), ["a", "b", "c", "v"]],
    ["Insert List Value", -10, letters(), ["v", "a", "b", "c"]],
    ["Insert List Value", 0, [], ["v"]],
    ["Set List Value", 1, letters(), ["a", "v", "c"]],
    ["Set List Value", -1, letters(), ["a", "b", "v"]],
    ["Set List Value", 3, letters(), ["a", "b", "c", "v"]],
    ["Set List Value", -7, letters(), ["v", "b", "c"]],
  ];
  it.each(changes)("%s at %i changes the list itself", async (name, index, before, after) => {
    const h = createOneNodeHarness([listPackage]);
    const node = h.node("List", name);
    h.feed(node, "list", types.list(types.string), before);
    h.setDefault(node, "index", index);
    h.feed(node, "value", types.string, "v");
    await h.run(node);
    expect(before).toEqual(after);
  });

  // [index, list before, removed, list after]
  const removals: [number, string[], string | undefined, string[]][] = [
    [0, letters(), "a", ["b", "c"]],
    [-1, letters(), "c", ["a", "b"]],
    [-9, letters(), "a", ["b", "c"]],
    [5, ["a", "b"], undefined, ["a", "b"]],
    [2, ["a", "b"], undefined, ["a", "b"]],
  ];
  it.each(removals)("Remove List Value at %i", async (index, before, removed, after) => {
    const h = createOneNodeHarness([listPackage]);
    const node = h.node("List", "Remove List Value");
    h.feed(node, "list", types.list(types.string), before);
    h.setDefault(node, "index", index);
    h.sink(node, "return", types.string);
    const run = await h.run(node);
    expect(before).toEqual(after);
    if (removed === undefined) expect(run.has("return")).toBe(false);
    else expect(run.output("return")).toBe(removed);
  });

  // [case, list, index, passes of the node in one run; the last one is past the end]
  const pastTheEnd: [string, number[], number, number][] = [
    ["on its first pass", [1], 4, 1],
    ["after an earlier pass removed a value", [1], 0, 2],
  ];
  it.each(pastTheEnd)("a node reading the value of a removal past the end fails %s", async (_case, list, index, passes) => {
    const h = createOneNodeHarness([listPackage]);
    const remove = h.node("List", "Remove List Value");
    h.feed(remove, "list", types.list(types.int), list);
    h.setDefault(remove, "index", index);
    const push = h.node("List", "Push List Value");
    const target: number[] = [];
    h.feed(push, "list", types.list(types.int), target);
    h.graph.connectPins(remove.output("return")!, push.input("value")!);
    const context = (await h.run(remove)).context;
    for (let pass = 1; pass < passes; pass++) await context.execNode(remove);
    await expect(context.execNode(push)).rejects.toThrowError("Data not found for input 'value'!");
    expect(target).toEqual([]);
  });

  // [index, expected]
  const reads: [number, string | undefined][] = [
    [0, "a"],
    [2, "c"],
    [-1, "c"],
    [-3, "a"],
    [3, undefined],
    [-4, undefined],
  ];
  it.each(reads)("Get List Value at %i", async (index, expected) => {
    const h = createOneNodeHarness([listPackage]);
    const node = h.node("List", "Get List Value");
    h.feed(node, "list", types.list(types.string), letters());
    h.setDefault(node, "index", index);
    const value = (await h.run(node)).output("return");
    expect(value).toEqual(expected === undefined ? None : Some(expected));
  });

  it("Push List Value appends to the very list it was given", async () => {
    const h = createOneNodeHarness([listPackage]);
    const node = h.node("List", "Push List Value");
    const list = [1];
    h.feed(node, "list", types.list(types.int), list);
    h.feed(node, "value", types.int, 2);
    await h.run(node);
    expect(list).toEqual([1, 2]);
  });

  it("List Create makes a new list of its entries in order, one pin per entry", async () => {
    const h = createOneNodeHarness([listPackage]);
    const node = h.node("List", "List Create", { number: 3 });
    expect(node.io.inputs.map((pin) => pin.id)).toEqual(["value-0", "value-1", "value-2"]);
    expect(node.io.outputs.map((pin) => pin.id)).toEqual([""]);
    h.feed(node, "value-0", types.int, 1);
    h.feed(node, "value-1", types.int, 2);
    h.feed(node, "value-2", types.int, 3);
    const first = (await h.run(node)).output("");
    const second = (await h.run(node)).output("");
    expect(first).toEqual([1, 2, 3]);
    expect(first).not.toBe(second);
  });

  it("fails a read of a wildcard pin while the wildcard has no type", async () => {
    const h = createOneNodeHarness([listPackage]);
    const node = h.node("List", "Push List Value");
    await expect(h.run(node)).rejects.toThrowError("Cannot get default of unconnected wildcard!");
  });
});
