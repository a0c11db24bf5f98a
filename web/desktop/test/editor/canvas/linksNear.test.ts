import { createRoot, createSignal } from "solid-js";
import { describe, expect, it } from "vitest";
import { Core, Package, types, type Graph, type Node } from "@kestrolune/engine";
import { NodeSizes } from "../../../src/editor/canvas/nodeSizes";
import { createNearLinks, linkArea, linksNear } from "../../../src/editor/canvas/linksNear";
import { createVisibleItems } from "../../../src/editor/canvas/visibleItems";
import { curveMayShow, type ViewTransform } from "../../../src/editor/geometry";
import { linkLines } from "../../../src/editor/linkPaths";
import { PinPositions } from "../../../src/editor/pinGeometry";

const canvasSize = { width: 800, height: 600 };
/** A canvas narrow enough that a link's bend reaches further than the gathered margin. */
const narrowCanvas = { width: 240, height: 200 };

function passGraph(): { graph: Graph; add: (x: number, y: number) => Node } {
  const core = new Core();
  core.registerPackage(() =>
    new Package({ name: "Test" }).createSchema({
      name: "Pass",
      type: "pure",
      createIO: ({ io }) => ({
        in: io.dataInput({ id: "in", name: "In", type: types.int }),
        out: io.dataOutput({ id: "out", name: "Out", type: types.int }),
      }),
      run: () => undefined,
    }),
  );
  const graph = core.project.createGraph();
  const schema = core.schema("Test", "Pass")!;
  return { graph, add: (x, y) => graph.createNode({ schema, position: { x, y } }) };
}

/** A small deterministic generator, so a failure names the same graph every time. */
function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
}

describe("links near the view", () => {
  it.each([0.2, 0.5, 1, 2.5])("holds every link whose curve may show at scale %s, and few of the others", (scale) => {
    const { graph, add } = passGraph();
    const next = random(Math.round(scale * 1000));
    // Nodes on a random walk, each linked to one of the next few, forwards or backwards.
    let at = { x: -20_000, y: 0 };
    const nodes = Array.from({ length: 300 }, () => (at = { x: at.x + (next() - 0.3) * 600, y: at.y + (next() - 0.5) * 400 }));
    const placed = nodes.map((p) => add(p.x, p.y));
    for (let i = 0; i + 4 < placed.length; i++) {
      const other = placed[i + 1 + Math.floor(next() * 3)]!;
      const [from, to] = next() < 0.5 ? [placed[i]!, other] : [other, placed[i]!];
      graph.connectPins(from.output("out")!, to.input("in")!);
    }
    const sizes = new NodeSizes();
    const pins = new PinPositions();
    const nodeRect = (node: Node) => ({ ...node.state.position, ...sizes.get(node) });
    let shown = 0;
    for (const centre of nodes.filter((_, i) => i % 25 === 10)) {
      const translate = { x: centre.x - narrowCanvas.width / scale / 2, y: centre.y - narrowCanvas.height / scale / 2 };
      const view: ViewTransform = { translate, scale };
      const visible = { ...translate, width: narrowCanvas.width / scale, height: narrowCanvas.height / scale };
      const all = linkLines(graph, linksNear(graph, { x: -1e9, y: -1e9, width: 2e9, height: 2e9 }, nodeRect), (pin) => pins.get(pin));
      const near = linkLines(graph, linksNear(graph, linkArea(view, narrowCanvas), nodeRect), (pin) => pins.get(pin));
      const showing = all.filter((line) => curveMayShow(line.from, line.to, visible, scale));
      // An input takes one link, so a later link to it replaced the earlier one.
      expect(all.length).toBeGreaterThan(150);
      shown += showing.length;
      expect(near).toEqual(expect.arrayContaining(showing));
      expect(near.length).toBeLessThan(all.length / 2);
    }
    expect(shown).toBeGreaterThan(0);
  });

  it("follows a node moved into the view, a new link and a deleted node", () => {
    const { graph, add } = passGraph();
    const sizes = new NodeSizes();
    const [view] = createSignal<ViewTransform>({ translate: { x: 0, y: 0 }, scale: 1 });
    createRoot((dispose) => {
      const visible = createVisibleItems({
        graph: () => graph,
        view,
        size: () => canvasSize,
        nodeSizes: sizes,
        pinned: () => ({ nodes: [], boxes: [] }),
      });
      const near = createNearLinks({
        graph: () => graph,
        view,
        size: () => canvasSize,
        placed: visible.placed,
        nodeRect: visible.nodeRect,
      });
      const ends = () => near().map((link) => `${link.output} ${link.input}`);
      const a = add(100, 100);
      const b = add(20_000, 100);
      const c = add(20_400, 100);
      graph.connectPins(a.output("out")!, b.input("in")!);
      graph.connectPins(b.output("out")!, c.input("in")!);
      // a's link crosses the view on its way to b; b's link to c lies far off.
      expect(ends()).toEqual([`${a.id}:o:out ${b.id}:i:in`]);
      c.setPosition({ x: 300, y: 300 });
      expect(ends()).toEqual([`${a.id}:o:out ${b.id}:i:in`, `${b.id}:o:out ${c.id}:i:in`]);
      graph.connectPins(c.output("out")!, a.input("in")!);
      expect(ends()).toHaveLength(3);
      graph.deleteNode(b);
      expect(ends()).toEqual([`${c.id}:o:out ${a.id}:i:in`]);
      dispose();
    });
  });
});
