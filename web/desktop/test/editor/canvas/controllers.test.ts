import { describe, expect, it, vi } from "vitest";
import type { XY } from "@kestrolune/engine";
import { createItemDrag, type ItemDragDeps } from "../../../src/editor/canvas/controllers/itemDrag";
import { createPanZoom, createRightPan } from "../../../src/editor/canvas/controllers/panZoom";
import { createRectangleSelection } from "../../../src/editor/canvas/controllers/rectangleSelection";
import type { ViewTransform } from "../../../src/editor/geometry";
import type { SelectionItem } from "../../../src/editor/graphState";

const node = (id: number): SelectionItem => ({ type: "node", id });

/** A selection and item positions the drag reads and writes, with every call recorded. */
function dragWorld(selection: SelectionItem[]) {
  const positions = new Map<number, XY>([
    [1, { x: 0, y: 0 }],
    [2, { x: 100, y: 50 }],
  ]);
  const deps: ItemDragDeps & { current: SelectionItem[]; saves: number } = {
    current: selection,
    saves: 0,
    selection: () => deps.current,
    select: (items) => (deps.current = items),
    startPositions: (items) => new Map(items.map((item) => [item, { ...positions.get(item.id)! }])),
    moveAll: (starts, delta) => {
      for (const [item, start] of starts) positions.set(item.id, { x: start.x + delta.x, y: start.y + delta.y });
    },
    save: () => deps.saves++,
  };
  return { deps, positions };
}

describe("item press and drag", () => {
  it("selects the item on the first press of an empty selection and does not move it", () => {
    const { deps, positions } = dragWorld([]);
    expect(createItemDrag(deps, { item: node(1), point: { x: 0, y: 0 }, toggle: false })).toBeUndefined();
    expect(deps.current).toEqual([node(1)]);
    expect(positions.get(1)).toEqual({ x: 0, y: 0 });
  });

  it.each([
    ["a plain click on one of several selected items", [node(1), node(2)], node(2), false, [node(2)]],
    ["Ctrl and click on a selected item", [node(1), node(2)], node(2), true, [node(1)]],
    ["Ctrl and click on an unselected item", [node(1)], node(2), true, [node(1), node(2)]],
    ["a plain click on an unselected item", [node(1)], node(2), false, [node(2)]],
  ])("%s without a move leaves the selection as the release decides", (_what, before, item, toggle, after) => {
    const { deps } = dragWorld(before);
    createItemDrag(deps, { item, point: { x: 0, y: 0 }, toggle })!.destroy();
    expect(deps.current).toEqual(after);
    expect(deps.saves).toBe(1);
  });

  it.each([
    [false, { x: 25, y: 0 }],
    [true, { x: 37, y: 2 }],
  ])("moves every selected item by the delta, snapped unless Shift frees it (Shift %s)", (free, delta) => {
    const { deps, positions } = dragWorld([node(1), node(2)]);
    const drag = createItemDrag(deps, { item: node(1), point: { x: 10, y: 10 }, toggle: false })!;
    drag.update({ x: 47, y: 12 }, free);
    drag.destroy();
    expect(positions.get(1)).toEqual(delta);
    expect(positions.get(2)).toEqual({ x: 100 + delta.x, y: 50 + delta.y });
    // A drag keeps the selection it started with.
    expect(deps.current).toEqual([node(1), node(2)]);
    expect(deps.saves).toBe(1);
  });
});

describe("rectangle selection", () => {
  it("replaces the selection on every move with what the normalised rectangle holds, and hides it at the release", () => {
    const shown: unknown[] = [];
    const selections: SelectionItem[][] = [];
    const inside = vi.fn((rect: { width: number }) => (rect.width > 50 ? [node(1), node(2)] : [node(1)]));
    const rectangle = createRectangleSelection(
      { itemsInside: inside, select: (items) => selections.push(items), show: (r) => shown.push(r) },
      { x: 100, y: 100 },
    );
    rectangle.update({ x: 60, y: 130 });
    rectangle.update({ x: 20, y: 130 });
    rectangle.destroy();
    expect(inside.mock.calls[0]![0]).toEqual({ x: 60, y: 100, width: 40, height: 30 });
    expect(selections).toEqual([[node(1)], [node(1), node(2)]]);
    expect(shown.at(-1)).toBeUndefined();
  });
});

describe("pan and zoom", () => {
  const world = (start: ViewTransform) => {
    let view = start;
    return { view: () => view, setView: (next: ViewTransform) => (view = next), offset: () => ({ x: 0, y: 0 }) };
  };

  it("pans with the right button only after 3 pixels along either axis, and reports the end of an active pan", () => {
    const w = world({ translate: { x: 0, y: 0 }, scale: 2 });
    const events: string[] = [];
    const pan = createRightPan({ ...w, onActive: () => events.push("active"), onEnded: () => events.push("ended") }, { x: 100, y: 100 });
    pan.update({ x: 102, y: 98 });
    expect(pan.active).toBe(false);
    pan.update({ x: 100, y: 97 });
    pan.update({ x: 90, y: 97 });
    pan.destroy();
    expect(events).toEqual(["active", "ended"]);
    expect(w.view().translate).toEqual({ x: 5, y: 1.5 });
  });

  it("ends a pan that never became active without reporting it", () => {
    const w = world({ translate: { x: 0, y: 0 }, scale: 1 });
    const onEnded = vi.fn();
    const pan = createRightPan({ ...w, onActive: () => undefined, onEnded }, { x: 0, y: 0 });
    pan.update({ x: 2, y: 2 });
    pan.destroy();
    expect(onEnded).not.toHaveBeenCalled();
  });

  it("zooms out at the smallest scale without moving the point under the pointer", () => {
    const w = world({ translate: { x: 30, y: 40 }, scale: 0.2 });
    const panZoom = createPanZoom(w);
    panZoom.update({ kind: "wheel", point: { x: 300, y: 200 }, deltaX: 0, deltaY: 100, ctrlKey: true });
    expect(w.view()).toEqual({ translate: { x: 30, y: 40 }, scale: 0.2 });
  });

  it("pans by the wheel's deltas in graph units and zooms a pinch from where it last was", () => {
    const w = world({ translate: { x: 0, y: 0 }, scale: 1 });
    const panZoom = createPanZoom(w);
    panZoom.update({ kind: "wheel", point: { x: 0, y: 0 }, deltaX: 30, deltaY: -10, ctrlKey: false });
    expect(w.view()).toEqual({ translate: { x: 30, y: -10 }, scale: 1 });
    panZoom.update({ kind: "pinchStart" });
    panZoom.update({ kind: "pinchChange", scale: 1.5, point: { x: 0, y: 0 } });
    panZoom.update({ kind: "pinchChange", scale: 2, point: { x: 0, y: 0 } });
    // Steps of 0.5 each, a twentieth of each step on the scale.
    expect(w.view().scale).toBeCloseTo(1.05);
  });
});
