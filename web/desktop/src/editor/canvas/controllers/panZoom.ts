import type { XY } from "@kestrolune/engine";
import { panIsActive, panTranslate, wheelAction, zoomAbout, type ViewTransform, type WheelFields } from "../../geometry";

export interface PanZoomDeps {
  view(): ViewTransform;
  /** The canvas's client top-left. */
  offset(): XY;
  setView(next: ViewTransform): void;
}

export type PanZoomInput =
  ({ kind: "wheel"; point: XY } & WheelFields) | { kind: "pinchStart" } | { kind: "pinchChange"; scale: number; point: XY };

/**
 * Wheel panning, Ctrl+wheel zooming and pinch zooming of one canvas. It only computes the next
 * view; the canvas applies it to its one transformed layer.
 */
export function createPanZoom(deps: PanZoomDeps) {
  let previousPinch = 1;
  const zoom = (point: XY, step: number) => deps.setView(zoomAbout(deps.view(), deps.offset(), point, step));
  return {
    update(input: PanZoomInput): void {
      if (input.kind === "wheel") {
        const action = wheelAction(input);
        if (action.kind === "zoom") zoom(input.point, action.step);
        else {
          const { translate, scale } = deps.view();
          deps.setView({ scale, translate: { x: translate.x + action.dx, y: translate.y + action.dy } });
        }
      } else if (input.kind === "pinchStart") {
        previousPinch = 1;
      } else {
        let r = input.scale;
        let sign = 1;
        if (r < 1) {
          sign = -1;
          r = 1 / r;
          if (previousPinch < 1) previousPinch = 1 / previousPinch;
        }
        zoom(input.point, (r - previousPinch) * sign);
        previousPinch = input.scale;
      }
    },
    destroy(): void {
      previousPinch = 1;
    },
  };
}

export interface RightPanDeps {
  view(): ViewTransform;
  setView(next: ViewTransform): void;
  /** Called once, when the pointer has moved far enough for the press to become a pan. */
  onActive(): void;
  /** Called when an active pan ends. */
  onEnded(): void;
}

/**
 * One right-button press: nothing until the pointer has moved 3 pixels along either axis, then the
 * graph follows the pointer until the release.
 */
export function createRightPan(deps: RightPanDeps, start: XY) {
  const startTranslate = { ...deps.view().translate };
  let active = false;
  return {
    get active(): boolean {
      return active;
    },
    update(point: XY): void {
      if (!active && !panIsActive(start, point)) return;
      if (!active) {
        active = true;
        deps.onActive();
      }
      deps.setView({ scale: deps.view().scale, translate: panTranslate(startTranslate, start, point, deps.view().scale) });
    },
    destroy(): void {
      if (active) deps.onEnded();
      active = false;
    },
  };
}
