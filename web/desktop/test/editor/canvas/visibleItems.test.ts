import { createRoot, createSignal } from "solid-js";
import { describe, expect, it } from "vitest";
import { Core, Package, nodesInRect, types, type Graph } from "@kestrolune/engine";
import { NodeSizes } from "../../../src/editor/canvas/nodeSizes";
import { createVisibleItems } from "../../../src/editor/canvas/visibleItems";
import type { ViewTransform } from "../../../src/editor/geometry";

/** Resolves once the frame after the next one has started: the canvas mounts its margin then. */
const secondFrame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));

/** A graph with a node every `spacing` units along x, and the canvas's visible items over it. */
function setup(count: number, spacing = 2000) {
  const core = new Core();
  core.registerPackage(() =>
    new Package({ name: "Test" }).createSchema({
      name: "Sink",
      type: "exec",
      createIO: ({ io }) => io.dataInput({ id: "in", name: "Value", type: types.int }),
      run: () => undefined,
    }),
  );
  const graph: Graph = core.project.createGraph();
  const schema = core.schema("Test", "Sink")!;
  for (let i = 0; i < count; i++) graph.createNode({ schema, position: { x: i * spacing, y: 0 } });
  const [view, setView] = createSignal<ViewTransform>({ translate: { x: 0, y: 0 }, scale: 1 });
  const [renamed, setRenamed] = createSignal<number[]>([]);
  const sizes = new NodeSizes();
  return createRoot((dispose) => {
    const visible = createVisibleItems({
      graph: () => graph,
      view,
      size: () => ({ width: 800, height: 600 }),
      nodeSizes: sizes,
      pinned: () => ({ nodes: renamed(), boxes: [] }),
    });
    const mountedIds = () => visible.nodes().map((node) => node.id);
    return { graph, schema, view, setView, setRenamed, sizes, visible, mountedIds, dispose };
  });
}

describe("the canvas's visible items", () => {
  it("mounts the nodes in or near the view, in graph order, whatever the graph's size", () => {
    const { mountedIds, dispose } = setup(1000);
    expect(mountedIds()).toEqual([0]);
    dispose();
  });

  it("mounts the nodes in the view first, and those near it once the first frame is shown", async () => {
    const { mountedIds, dispose } = setup(3, 900);
    expect(mountedIds()).toEqual([0]);
    await secondFrame();
    expect(mountedIds()).toEqual([0, 1]);
    dispose();
  });

  it("mounts nodes a pan brings near and unmounts those left far behind", async () => {
    const { mountedIds, setView, dispose } = setup(20);
    await secondFrame();
    setView({ translate: { x: 5900, y: 0 }, scale: 1 });
    expect(mountedIds()).toEqual([3]);
    // A small pan back keeps what is mounted; a far one replaces it.
    setView({ translate: { x: 6500, y: 0 }, scale: 1 });
    expect(mountedIds()).toEqual([3]);
    setView({ translate: { x: 19500, y: 0 }, scale: 1 });
    expect(mountedIds()).toEqual([10]);
    // Zooming out to a fifth shows five times as far.
    setView({ translate: { x: 0, y: 0 }, scale: 0.2 });
    expect(mountedIds()).toEqual([0, 1, 2]);
    dispose();
  });

  it("follows nodes that move, are added or deleted, and keeps a renamed node wherever it is", () => {
    const { graph, schema, mountedIds, setRenamed, dispose } = setup(5);
    graph.nodes.get(4)!.setPosition({ x: 300, y: 200 });
    const added = graph.createNode({ schema, position: { x: 100, y: 100 } });
    expect(mountedIds()).toEqual([0, 4, added.id]);
    graph.deleteNode(graph.nodes.get(0)!);
    setRenamed([3]);
    expect(mountedIds()).toEqual([3, 4, added.id]);
    dispose();
  });

  it("gives a node never on screen a size, so a rectangle around it selects it, and keeps a measured one", () => {
    const { graph, sizes, dispose } = setup(3);
    const far = graph.nodes.get(2)!;
    expect(sizes.measured(far)).toBeUndefined();
    const estimate = sizes.get(far);
    expect(estimate.width).toBeGreaterThan(50);
    expect(estimate.height).toBeGreaterThan(40);
    const around = { x: 3990, y: -10, width: 400, height: 200 };
    expect([...nodesInRect(graph.nodes.values(), around, (node) => sizes.get(node))]).toEqual([far]);
    sizes.set(far, { width: 500, height: 80 });
    expect(nodesInRect(graph.nodes.values(), around, (node) => sizes.get(node)).size).toBe(0);
    dispose();
  });

  it("mounts a bounded number of the nodes stacked on one spot, those on top, and the next one once a mounted one moves off it", () => {
    const { graph, mountedIds, setRenamed, dispose } = setup(1000, 0);
    const top = Array.from({ length: 32 }, (_, i) => 968 + i);
    expect(mountedIds()).toEqual(top);
    graph.nodes.get(990)!.setPosition({ x: 300, y: 200 });
    expect(mountedIds()).toEqual([967, ...top]);
    // A node being renamed is mounted wherever it lies in the stack.
    setRenamed([0]);
    expect(mountedIds()).toEqual([0, 967, ...top]);
    dispose();
  });
});
