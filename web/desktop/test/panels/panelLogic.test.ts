import { describe, expect, it } from "vitest";
import { createResourceEntry, defineStruct, structBuilder, types, type ResourceEntry, type Struct } from "@kestrolune/engine";
import { filterByQuery, matchesQuery } from "../../src/editor/panels/wordFilter";
import { draggedHeight, draggedWidth, releasedWidth, shownWidth } from "../../src/editor/panels/panelSize";
import { removeResourceItem } from "../../src/editor/panels/resourceItems";
import { pickableStructs, structHolds } from "../../src/editor/panels/structContainment";

describe("word filter", () => {
  it("keeps entries whose words contain every query word, in order", () => {
    const names = ["Variable 12", "Variable 3", "Variable 2", "Other"];
    expect(filterByQuery(names, "var 2", (n) => n)).toEqual(["Variable 12", "Variable 2"]);
  });

  it.each([
    ["", "anything", true],
    ["   ", "anything", true],
    ["VAR", "my variable", true],
    ["var  x", "variable", false],
    ["ab", "a b", false],
    ["b a", "a b", true],
  ])("query %j against %j -> %s", (query, text, expected) => {
    expect(matchesQuery(query, text)).toBe(expected);
  });
});

describe("panel and section sizes", () => {
  it.each([
    [100, 250],
    [250, 250],
    [400, 400],
  ])("a stored width of %i shows %i", (stored, shown) => {
    expect(shownWidth(stored)).toBe(shown);
  });

  it("drags the left panel rightwards and the right panel leftwards", () => {
    expect(draggedWidth("left", 300, 100, 150)).toBe(350);
    expect(draggedWidth("right", 300, 100, 150)).toBe(250);
  });

  it.each([
    [180, true, 250],
    [180, false, 180],
    [600, true, 600],
  ])("releasing at %i (open %s) stores %i", (width, open, stored) => {
    expect(releasedWidth(width, open)).toBe(stored);
  });

  it("stops a section's height at 250 when dragged up", () => {
    expect(draggedHeight(300, 500, 300)).toBe(250);
    expect(draggedHeight(300, 500, 560)).toBe(360);
  });
});

describe("removing a resource item", () => {
  const item = (id: number) => ({ id, name: `Item ${id}`, value: "" });
  const setup = (ids: number[], defaultId: number | null) =>
    new Map<string, ResourceEntry>([["type", createResourceEntry(ids.map(item), defaultId)]]);

  it.each([
    ["the default moves to the first remaining item", [1, 2, 3], 1, 1, [2, 3], 2],
    ["a middle default moves to the first item", [1, 2, 3], 2, 2, [1, 3], 1],
    ["another item leaves the default alone", [1, 2, 3], 3, 2, [1, 3], 3],
  ])("%s", (_label, ids, defaultId, removed, remaining, newDefault) => {
    const resources = setup(ids, defaultId);
    removeResourceItem(resources, "type", removed);
    const entry = resources.get("type")!;
    expect(entry.items.map((i) => i.id)).toEqual(remaining);
    expect(entry.default).toBe(newDefault);
  });

  it("removes the entry with its last item and ignores unknown ids", () => {
    const resources = setup([1], 1);
    removeResourceItem(resources, "type", 9);
    expect(resources.get("type")!.items).toHaveLength(1);
    removeResourceItem(resources, "type", 1);
    expect(resources.has("type")).toBe(false);
  });
});

describe("struct field picker", () => {
  const edited: Struct = defineStruct("Edited", (b) => ({ n: b.field("N", types.int) }));
  const holder = defineStruct("Holder", (b) => ({ e: b.field("E", types.struct(edited)) }));
  const outer = defineStruct("Outer", (b) => ({ h: b.field("H", types.struct(holder)) }));
  const wrapped = defineStruct("Wrapped", (b) => ({
    l: b.field("L", types.list(types.struct(edited))),
    o: b.field("O", types.option(types.struct(holder))),
  }));
  const unrelated = defineStruct("Unrelated", (b) => ({ s: b.field("S", types.string) }));
  const all = [edited, holder, outer, wrapped, unrelated];

  it("leaves out the edited struct and those holding it directly or indirectly", () => {
    expect(pickableStructs(all, edited, false)).toEqual([wrapped, unrelated]);
  });

  it("offers every struct inside a List, Map or Option", () => {
    expect(pickableStructs(all, edited, true)).toEqual(all);
  });

  it("terminates on a cycle of structs holding each other", () => {
    const a: Struct = defineStruct("A", (b) => ({ n: b.field("N", types.int) }));
    const c = defineStruct("C", (b) => ({ a: b.field("A", types.struct(a)) }));
    a.fields = { c: structBuilder.field("C", types.struct(c)) };
    expect(structHolds(a, edited)).toBe(false);
    expect(pickableStructs([a, c, unrelated], a, false)).toEqual([unrelated]);
  });
});
