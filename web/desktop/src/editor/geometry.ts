import type { XY } from "@kestrolune/engine";

/** The part of a tab's view state that the coordinate maps read. */
export interface ViewTransform {
  translate: XY;
  scale: number;
}

export const MIN_SCALE = 1 / 5;
export const MAX_SCALE = 2.5;
export const SNAP_STEP = 25;
/** A right-button press pans only once the pointer has moved this far along either axis. */
export const PAN_THRESHOLD = 3;

/** Client point to graph point, given the canvas's client top-left `offset`. */
export function toGraphSpace(p: XY, view: ViewTransform, offset: XY): XY {
  return {
    x: (p.x - offset.x) / view.scale + view.translate.x,
    y: (p.y - offset.y) / view.scale + view.translate.y,
  };
}

/** Graph point to client point. */
export function toScreenSpace(g: XY, view: ViewTransform, offset: XY): XY {
  return {
    x: (g.x - view.translate.x) * view.scale + offset.x,
    y: (g.y - view.translate.y) * view.scale + offset.y,
  };
}

export function clampScale(scale: number): number {
  return Math.min(Math.max(MIN_SCALE, scale), MAX_SCALE);
}

/** The new view after zooming about client point `p` by `step`; the graph point under `p` stays. */
export function zoomAbout(view: ViewTransform, offset: XY, p: XY, step: number): ViewTransform {
  const g = toGraphSpace(p, view, offset);
  const scale = clampScale(view.scale + step / 20);
  const q = toScreenSpace(g, { translate: view.translate, scale }, offset);
  return {
    scale,
    translate: { x: view.translate.x + (q.x - p.x) / scale, y: view.translate.y + (q.y - p.y) / scale },
  };
}

export interface WheelFields {
  deltaX: number;
  deltaY: number;
  wheelDeltaX?: number;
  wheelDeltaY?: number;
  ctrlKey: boolean;
}

export type WheelAction = { kind: "zoom"; step: number } | { kind: "pan"; dx: number; dy: number };

/**
 * What a wheel event does. Fine-grained devices (trackpads) report wheelDelta as exactly three
 * times the delta; their own wheelDelta values are then used, with the opposite sign convention.
 */
export function wheelAction(event: WheelFields): WheelAction {
  let dx = event.deltaX;
  let dy = event.deltaY;
  let fine = false;
  const wheelY = event.wheelDeltaY;
  if (wheelY !== undefined && Math.abs(wheelY) === 3 * Math.abs(event.deltaY)) {
    dx = -(event.wheelDeltaX ?? 0) / 3;
    dy = -wheelY / 3;
    fine = true;
  }
  if (event.ctrlKey) return { kind: "zoom", step: fine ? dy / 100 : -dy / 100 };
  return { kind: "pan", dx, dy };
}

/** Rounds to the nearest multiple of the step; a half step goes up. */
export function snap(value: number, step = SNAP_STEP): number {
  return Math.floor(value / step + 0.5) * step;
}

/** The drag delta applied to moved items: snapped per axis unless Shift frees it. */
export function dragDelta(press: XY, current: XY, free: boolean): XY {
  const d = { x: current.x - press.x, y: current.y - press.y };
  return free ? d : { x: snap(d.x), y: snap(d.y) };
}

/** Whether a right-button pan that started at `start` has become active at `p`. */
export function panIsActive(start: XY, p: XY): boolean {
  return Math.abs(p.x - start.x) >= PAN_THRESHOLD || Math.abs(p.y - start.y) >= PAN_THRESHOLD;
}

/** Translate during an active pan: the graph follows the pointer. */
export function panTranslate(startTranslate: XY, start: XY, p: XY, scale: number): XY {
  return { x: startTranslate.x + (start.x - p.x) / scale, y: startTranslate.y + (start.y - p.y) / scale };
}

/** The rectangle spanned by two points, with positive width and height. */
export function spanRect(a: XY, b: XY): { x: number; y: number; width: number; height: number } {
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), width: Math.abs(a.x - b.x), height: Math.abs(a.y - b.y) };
}

export interface LinkCurve {
  start: XY;
  control1: XY;
  control2: XY;
  end: XY;
  width: number;
}

/**
 * The curve of a link between graph points, in link-layer pixels. A forward link bends by half
 * its horizontal run; a backward one by at most 200 pixels, so it loops back without going wild.
 */
export function linkCurve(a: XY, b: XY, view: ViewTransform): LinkCurve {
  const toLayer = (p: XY): XY => ({ x: (p.x - view.translate.x) * view.scale, y: (p.y - view.translate.y) * view.scale });
  const start = toLayer(a);
  const end = toLayer(b);
  const c = Math.abs(Math.min(200, (start.x - end.x) / 2));
  return {
    start,
    control1: { x: start.x + c, y: start.y },
    control2: { x: end.x - c, y: end.y },
    end,
    width: 3 * view.scale,
  };
}

/** Corner resize of a comment box: no snapping, no minimum, so a size may turn negative. */
export type Corner = "topLeft" | "topRight" | "bottomLeft" | "bottomRight";

export function resizeBox(corner: Corner, start: { position: XY; size: XY }, p: XY): { position: XY; size: XY } {
  const { x, y } = start.position;
  const { x: w, y: h } = start.size;
  switch (corner) {
    case "bottomRight":
      return { position: { x, y }, size: { x: p.x - x, y: p.y - y } };
    case "bottomLeft":
      return { position: { x: p.x, y }, size: { x: w - (p.x - x), y: p.y - y } };
    case "topRight":
      return { position: { x, y: p.y }, size: { x: p.x - x, y: h - (p.y - y) } };
    case "topLeft":
      return { position: { x: p.x, y: p.y }, size: { x: w - (p.x - x), y: h - (p.y - y) } };
  }
}

/**
 * Whether a link's curve may cross the visible graph rectangle. The curve stays within the box of
 * its end and control points; the controls lie the bend (half the run, or at most 200 layer
 * pixels) right of the output and left of the input.
 */
export function curveMayShow(a: XY, b: XY, visible: { x: number; y: number; width: number; height: number }, scale: number): boolean {
  const bend = Math.abs(Math.min(200 / scale, (a.x - b.x) / 2));
  const left = Math.min(a.x, b.x, b.x - bend);
  const right = Math.max(a.x, b.x, a.x + bend);
  const top = Math.min(a.y, b.y);
  const bottom = Math.max(a.y, b.y);
  return right >= visible.x && left <= visible.x + visible.width && bottom >= visible.y && top <= visible.y + visible.height;
}
