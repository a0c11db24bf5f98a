import { describe, expect, it } from "vitest";
import {
  dragDelta,
  linkCurve,
  panIsActive,
  panTranslate,
  curveMayShow,
  resizeBox,
  snap,
  toGraphSpace,
  toScreenSpace,
  wheelAction,
  zoomAbout,
  type ViewTransform,
} from "../../src/editor/geometry";

const offset = { x: 40, y: 70 };

describe("coordinate maps", () => {
  it.each([
    [
      { translate: { x: 0, y: 0 }, scale: 1 },
      { x: 40, y: 70 },
      { x: 0, y: 0 },
    ],
    [
      { translate: { x: 100, y: -50 }, scale: 2 },
      { x: 140, y: 170 },
      { x: 150, y: 0 },
    ],
    [
      { translate: { x: -10, y: 5 }, scale: 0.2 },
      { x: 50, y: 71 },
      { x: 40, y: 10 },
    ],
  ])("%o maps client %o to graph %o and back", (view, client, graph) => {
    const g = toGraphSpace(client, view, offset);
    expect(g.x).toBeCloseTo(graph.x);
    expect(g.y).toBeCloseTo(graph.y);
    const back = toScreenSpace(g, view, offset);
    expect(back.x).toBeCloseTo(client.x);
    expect(back.y).toBeCloseTo(client.y);
  });
});

describe("zoom about a point", () => {
  const p = { x: 333, y: 222 };
  it.each([
    ["zoom in", { translate: { x: 12, y: -7 }, scale: 1 }, 2, 1.1],
    ["zoom out", { translate: { x: 12, y: -7 }, scale: 1 }, -4, 0.8],
    ["clamped at the smallest scale", { translate: { x: 5, y: 5 }, scale: 0.2 }, -3, 0.2],
    ["clamped at the largest scale", { translate: { x: 5, y: 5 }, scale: 2.45 }, 10, 2.5],
  ] as const)("%s keeps the graph point under the pointer", (_name, view: ViewTransform, step, scale) => {
    const before = toGraphSpace(p, view, offset);
    const next = zoomAbout(view, offset, p, step);
    expect(next.scale).toBeCloseTo(scale);
    const after = toGraphSpace(p, next, offset);
    expect(after.x).toBeCloseTo(before.x);
    expect(after.y).toBeCloseTo(before.y);
  });
});

describe("wheel", () => {
  it.each([
    [
      "plain wheel pans by the delta, unscaled",
      { deltaX: 4, deltaY: 100, wheelDeltaX: 0, wheelDeltaY: -120, ctrlKey: false },
      { kind: "pan", dx: 4, dy: 100 },
    ],
    ["Ctrl wheel down zooms out", { deltaX: 0, deltaY: 100, wheelDeltaX: 0, wheelDeltaY: -120, ctrlKey: true }, { kind: "zoom", step: -1 }],
    [
      "fine scroll uses the wheel deltas",
      { deltaX: 2, deltaY: 10, wheelDeltaX: -9, wheelDeltaY: -30, ctrlKey: false },
      { kind: "pan", dx: 3, dy: 10 },
    ],
    [
      "fine scroll with Ctrl zooms the other way round",
      { deltaX: 0, deltaY: 10, wheelDeltaX: 0, wheelDeltaY: -30, ctrlKey: true },
      { kind: "zoom", step: 0.1 },
    ],
    ["no wheelDelta at all is a plain wheel", { deltaX: 0, deltaY: 50, ctrlKey: true }, { kind: "zoom", step: -0.5 }],
  ])("%s", (_name, event, expected) => {
    const action = wheelAction(event);
    expect(action.kind).toBe(expected.kind);
    for (const [key, value] of Object.entries(expected)) {
      if (key !== "kind") expect((action as unknown as Record<string, number>)[key]).toBeCloseTo(value as number);
    }
  });
});

describe("snapping", () => {
  it.each([
    [0, 0],
    [12.4, 0],
    [12.5, 25],
    [37, 25],
    [38, 50],
    [-12.4, 0],
    [-12.5, 0],
    [-12.6, -25],
    [-37, -25],
    [-38, -50],
  ])("%d snaps to %d", (value, expected) => {
    expect(snap(value) + 0).toBe(expected);
  });

  it("snaps the delta, not the position, unless Shift frees it", () => {
    const press = { x: 13, y: 13 };
    expect(dragDelta(press, { x: 50, y: 13 }, false)).toEqual({ x: 25, y: 0 });
    expect(dragDelta(press, { x: 50, y: 13 }, true)).toEqual({ x: 37, y: 0 });
  });
});

describe("right-button pan", () => {
  it.each([
    [{ x: 2, y: 2 }, false],
    [{ x: 3, y: 0 }, true],
    [{ x: 0, y: -3 }, true],
    [{ x: -2.9, y: 2.9 }, false],
  ])("moved by %o: active %s", (move, active) => {
    expect(panIsActive({ x: 100, y: 100 }, { x: 100 + move.x, y: 100 + move.y })).toBe(active);
  });

  it("moves the graph with the pointer, divided by the scale", () => {
    expect(panTranslate({ x: 10, y: 10 }, { x: 100, y: 100 }, { x: 80, y: 140 }, 2)).toEqual({ x: 20, y: -10 });
  });
});

describe("link curve", () => {
  const unit = { translate: { x: 0, y: 0 }, scale: 1 };
  it.each([
    ["forward, short", { x: 0, y: 0 }, { x: 100, y: 50 }, 50],
    ["forward, long: half the run however long", { x: 0, y: 0 }, { x: 1000, y: 0 }, 500],
    ["backward, short", { x: 100, y: 0 }, { x: 0, y: 0 }, 50],
    ["backward, long: at most 200", { x: 1000, y: 0 }, { x: 0, y: 0 }, 200],
  ])("%s", (_name, a, b, bend) => {
    const curve = linkCurve(a, b, unit);
    expect(curve.control1).toEqual({ x: a.x + bend, y: a.y });
    expect(curve.control2).toEqual({ x: b.x - bend, y: b.y });
  });

  it("is drawn in layer pixels, three pixels wide per unit of scale", () => {
    const curve = linkCurve({ x: 10, y: 10 }, { x: 30, y: 20 }, { translate: { x: 10, y: 0 }, scale: 2 });
    expect(curve.start).toEqual({ x: 0, y: 20 });
    expect(curve.end).toEqual({ x: 40, y: 40 });
    expect(curve.width).toBe(6);
  });
});

describe("comment box resize", () => {
  const start = { position: { x: 100, y: 100 }, size: { x: 200, y: 100 } };
  it.each([
    ["bottomRight", { x: 350, y: 250 }, { x: 100, y: 100 }, { x: 250, y: 150 }],
    ["bottomLeft", { x: 50, y: 250 }, { x: 50, y: 100 }, { x: 250, y: 150 }],
    ["topRight", { x: 350, y: 50 }, { x: 100, y: 50 }, { x: 250, y: 150 }],
    ["topLeft", { x: 50, y: 50 }, { x: 50, y: 50 }, { x: 250, y: 150 }],
    ["topLeft", { x: 400, y: 300 }, { x: 400, y: 300 }, { x: -100, y: -100 }],
  ] as const)("%s to %o", (corner, p, position, size) => {
    expect(resizeBox(corner, start, p)).toEqual({ position, size });
  });
});

describe("link culling", () => {
  const visible = { x: 0, y: 0, width: 100, height: 100 };
  it.each([
    ["inside", { x: 10, y: 10 }, { x: 90, y: 90 }, 1, true],
    ["crossing the view", { x: -500, y: 50 }, { x: 500, y: 50 }, 1, true],
    ["wholly to the right", { x: 150, y: 10 }, { x: 300, y: 10 }, 1, false],
    ["wholly below", { x: 10, y: 150 }, { x: 90, y: 190 }, 1, false],
    ["a backward link whose loop reaches into the view", { x: -60, y: 50 }, { x: -300, y: 50 }, 1, true],
    ["a longer loop further away stays out at scale 1", { x: -250, y: 50 }, { x: -1500, y: 50 }, 1, false],
    ["its loop is 200 pixels, so wider in graph units when zoomed out", { x: -250, y: 50 }, { x: -1500, y: 50 }, 0.5, true],
    ["a forward link does not overshoot its ends", { x: -300, y: 50 }, { x: -10, y: 50 }, 1, false],
  ] as const)("%s", (_name, a, b, scale, shown) => {
    expect(curveMayShow(a, b, visible, scale)).toBe(shown);
  });
});
