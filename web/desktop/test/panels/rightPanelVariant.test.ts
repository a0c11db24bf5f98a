import { describe, expect, it } from "vitest";
import { rightPanelVariant } from "../../src/editor/panels/rightPanelVariant";

const node = (id: number) => ({ type: "node" as const, id });
const box = (id: number) => ({ type: "commentBox" as const, id });
const graph = { nodes: new Map([[1, "node"]]), commentBoxes: new Map([[2, "box"]]) };

describe("right panel variant", () => {
  it.each([
    ["no graph", undefined, [], { kind: "Blank" }],
    ["empty selection", graph, [], { kind: "Graph", multiple: false }],
    ["one node", graph, [node(1)], { kind: "Node", node: "node" }],
    ["one comment box", graph, [box(2)], { kind: "Comment Box", box: "box" }],
    ["a node and a box", graph, [node(1), box(2)], { kind: "Graph", multiple: true }],
    // Deleted items stay in the selection; only the items that exist count.
    ["one node that does not exist (a box has that id)", graph, [node(2)], { kind: "Graph", multiple: false }],
    ["only deleted items", graph, [node(7), box(8)], { kind: "Graph", multiple: false }],
    ["a deleted node beside an existing one", graph, [node(7), node(1)], { kind: "Node", node: "node" }],
    ["a deleted box beside an existing one", graph, [box(2), box(8)], { kind: "Comment Box", box: "box" }],
    ["a deleted item beside two that exist", graph, [node(1), node(7), box(2)], { kind: "Graph", multiple: true }],
  ])("%s", (_label, g, selection, expected) => {
    expect(rightPanelVariant(g, selection)).toEqual(expected);
  });
});
