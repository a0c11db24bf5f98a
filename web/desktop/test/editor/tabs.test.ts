import { describe, expect, it } from "vitest";
import { newGraphState, parseCurrentGraphIndex, parseGraphStates } from "../../src/editor/graphState";
import { initialTabs, openGraph, pruneTabs, removeTab, settleIndex, type Tabs } from "../../src/editor/tabs";

const tabsOf = (ids: number[], current: number): Tabs => ({ states: ids.map(newGraphState), current });
const ids = (tabs: Tabs) => tabs.states.map((state) => state.id);

describe("tab removal", () => {
  it.each([
    ["a tab before the shown one keeps the shown graph", [1, 2, 3, 4], 2, 0, [2, 3, 4], 3],
    ["the shown tab gives way to the next", [1, 2, 3, 4], 1, 1, [1, 3, 4], 3],
    ["the shown last tab gives way to the one before", [1, 2, 3], 2, 2, [1, 2], 2],
    ["a tab after the shown one changes nothing shown", [1, 2, 3], 0, 2, [1, 2], 1],
    ["the only tab leaves none", [1], 0, 0, [], undefined],
  ])("%s", (_name, start, current, removed, rest, shown) => {
    const after = removeTab(tabsOf(start, current), removed);
    expect(ids(after)).toEqual(rest);
    expect(after.states[after.current]?.id).toBe(shown);
  });

  it("pruning deleted graphs keeps the shown graph shown", () => {
    const exists = (id: number) => id !== 1 && id !== 2 && id !== 9;
    const after = pruneTabs(tabsOf([1, 2, 3, 9, 4], 4), exists);
    expect(ids(after)).toEqual([3, 4]);
    expect(after.states[after.current]?.id).toBe(4);
  });
});

describe("shown tab", () => {
  it.each([
    ["the current entry when its graph exists", [1, 2, 3], 1, () => true, 1],
    ["steps back past missing entries", [1, 2, 3], 5, () => true, 2],
    ["steps back past deleted graphs", [1, 2, 3], 2, (id: number) => id === 1, 0],
    ["stops at 0", [1, 2], 1, () => false, 0],
    ["an empty list settles at 0", [], 3, () => true, 0],
  ])("%s", (_name, list, current, exists, expected) => {
    expect(settleIndex(list.map(newGraphState), current, exists)).toBe(expected);
  });
});

describe("opening and mounting", () => {
  it("opening a graph with a tab shows that tab; without one appends it", () => {
    expect(openGraph(tabsOf([1, 2], 0), 2)).toMatchObject({ current: 1 });
    const opened = openGraph(tabsOf([1, 2], 0), 7);
    expect(ids(opened)).toEqual([1, 2, 7]);
    expect(opened.current).toBe(2);
  });

  it("mounting with no tabs opens the first graph, if any", () => {
    expect(ids(initialTabs(tabsOf([], 0), 4))).toEqual([4]);
    expect(ids(initialTabs(tabsOf([], 0), undefined))).toEqual([]);
    expect(ids(initialTabs(tabsOf([2], 0), 4))).toEqual([2]);
  });
});

describe("stored graph states", () => {
  it.each([
    ["older form, no selection", [{ id: 1, translate: { x: 1, y: 2 }, scale: 2, selectedItemId: null }], []],
    [
      "older form, one item",
      [{ id: 1, translate: { x: 1, y: 2 }, scale: 2, selectedItemId: { type: "node", id: 4 } }],
      [{ type: "node", id: 4 }],
    ],
    [
      "current form",
      [
        {
          id: 1,
          translate: { x: 1, y: 2 },
          scale: 2,
          selectedItemIds: [
            { type: "commentBox", id: 3 },
            { type: "node", id: 1 },
          ],
        },
      ],
      [
        { type: "commentBox", id: 3 },
        { type: "node", id: 1 },
      ],
    ],
  ])("%s", (_name, stored, selection) => {
    const [state] = parseGraphStates(JSON.stringify(stored));
    expect(state).toEqual({ id: 1, translate: { x: 1, y: 2 }, scale: 2, selectedItemIds: selection });
    expect(state).not.toHaveProperty("selectedItemId");
  });

  it.each([null, "", "not json", "{}", '[1, {"id": "x"}]'])("unreadable text %j gives no tabs", (text) => {
    expect(parseGraphStates(text)).toEqual([]);
  });

  it.each([
    [null, 0],
    ["3", 3],
    ["-1", 0],
    ["1.5", 0],
    ['"2"', 0],
    ["junk", 0],
  ])("current index from %j is %d", (text, index) => {
    expect(parseCurrentGraphIndex(text)).toBe(index);
  });
});
