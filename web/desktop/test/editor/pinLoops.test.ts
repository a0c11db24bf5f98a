import { describe, expect, it } from "vitest";
import { Core, utilsPackage, type AnyPin, type Node } from "@kestrolune/engine";
import type { EditorState } from "../../src/editor/editorState";
import { connectClicked, pinRules } from "../../src/editor/pinEvents";
import { pinIsDimmed, pinMayHover } from "../../src/editor/pinFlags";

const dragging = (pin: AnyPin): EditorState<AnyPin> => ({ status: "pinDragMode", pin, state: { status: "draggingPin" } });

function unwrapOptions(count: number): Node[] {
  const core = new Core();
  core.registerPackage(utilsPackage);
  const graph = core.project.createGraph();
  const schema = core.schema("Utils", "Unwrap Option")!;
  return Array.from({ length: count }, () => graph.createNode({ schema, position: { x: 0, y: 0 } }));
}

// Dragging a link that would make a wildcard's type contain itself: the target shows as
// refused, and dropping there links nothing (it once overflowed the stack instead).
describe("a link drag that would close a loop of types", () => {
  it.each([
    ["onto its own input", 1],
    ["around two nodes", 2],
  ])("from an Unwrap Option's output %s is refused", (_name, count) => {
    const nodes = unwrapOptions(count);
    const graph = nodes[0]!.graph;
    for (let i = 0; i + 1 < count; i++) expect(graph.connectPins(nodes[i]!.output("output")!, nodes[i + 1]!.input("input")!)).toBe(true);
    const held = nodes.at(-1)!.output("output")!;
    const target = nodes[0]!.input("input")!;
    expect(pinIsDimmed(dragging(held), target, pinRules)).toBe(true);
    expect(pinMayHover(dragging(held), target, pinRules)).toBe(false);
    // Held from the input's side as well.
    expect(pinMayHover(dragging(target), held, pinRules)).toBe(false);
    connectClicked(target, held);
    expect(graph.connections.get(held.ref)).toBeUndefined();
  });
});
