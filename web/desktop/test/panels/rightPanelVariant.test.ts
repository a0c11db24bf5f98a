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
    ["one node that does not exist (a box has that id)", graph, [node(2)], { kind: "Graph", multiple: true }],
  ])("%s", (_label, g, selection, expected) => {
    expect(rightPanelVariant(g, selection)).toEqual(expected);
  });
});
