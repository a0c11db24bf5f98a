import type { XY } from "@kestrolune/engine";
import type { ViewTransform } from "../geometry";
import type { SelectionItem } from "../graphState";
import { createItemDrag, type ItemDragDeps } from "./controllers/itemDrag";
import { createPanZoom, createRightPan } from "./controllers/panZoom";
import { createRectangleSelection, type RectangleSelectionDeps } from "./controllers/rectangleSelection";

export interface CanvasInputDeps extends Omit<ItemDragDeps, "save">, Omit<RectangleSelectionDeps, "select"> {
  view(): ViewTransform;
  offset(): XY;
  setView(next: ViewTransform): void;
  toGraph(client: XY): XY;
  save(): void;
  /** A right-button press has become a pan. */
  onPanActive(): void;
  /** Any press that reaches the canvas (not stopped by an item). */
  onCanvasPress(event: PointerEvent): void;
  /** Any release over the canvas; `endedPan` when it ended an active pan. */
  onCanvasRelease(event: PointerEvent, endedPan: boolean): void;
}

interface PressController {
  update(event: PointerEvent): void;
  destroy(): void;
}

const client = (event: { clientX: number; clientY: number }): XY => ({ x: event.clientX, y: event.clientY });

/**
 * Where the canvas's DOM meets its controllers: pan and zoom, the item drag and the rectangle
 * selection. Each press gets its controller, fed by window listeners until the next release. The
 * wheel and pinch listeners go on the element here; press and release are handed back for the
 * canvas's own markup.
 */
export function wireCanvasInput(element: HTMLElement, deps: CanvasInputDeps) {
  const panZoom = createPanZoom(deps);
  let press: PressController | undefined;
  let panActive = false;
  let panEndedAt = -1;

  const endPress = () => {
    window.removeEventListener("pointermove", onMove);
    window.removeEventListener("pointerup", onUp);
    const ending = press;
    press = undefined;
    ending?.destroy();
  };
  const onMove = (event: PointerEvent) => press?.update(event);
  const onUp = () => endPress();
  const follow = (controller: PressController) => {
    if (press) endPress();
    press = controller;
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
  };

  const startPan = (event: PointerEvent) => {
    const pan = createRightPan(
      {
        view: deps.view,
        setView: deps.setView,
        onActive: () => {
          panActive = true;
          document.documentElement.style.cursor = "grabbing";
          deps.onPanActive();
        },
        onEnded: () => {
          panActive = false;
          panEndedAt = performance.now();
          document.documentElement.style.cursor = "";
        },
      },
      client(event),
    );
    follow({ update: (move) => pan.update(client(move)), destroy: () => pan.destroy() });
  };

  const startRectangle = (event: PointerEvent) => {
    const rectangle = createRectangleSelection(deps, deps.toGraph(client(event)));
    follow({ update: (move) => rectangle.update(deps.toGraph(client(move))), destroy: () => rectangle.destroy() });
  };

  const onPointerDown = (event: PointerEvent) => {
    deps.onCanvasPress(event);
    if (event.button === 0) startRectangle(event);
    else if (event.button === 2) startPan(event);
  };
  // The window's release listener of a pan runs after this one; both see the same event.
  const onPointerUp = (event: PointerEvent) => deps.onCanvasRelease(event, panActive || performance.now() - panEndedAt < 1);
  const onWheel = (event: WheelEvent) => {
    // The page never scrolls.
    event.preventDefault();
    const legacy = event as WheelEvent & { wheelDeltaX?: number; wheelDeltaY?: number };
    panZoom.update({
      kind: "wheel",
      point: client(event),
      deltaX: event.deltaX,
      deltaY: event.deltaY,
      wheelDeltaX: legacy.wheelDeltaX,
      wheelDeltaY: legacy.wheelDeltaY,
      ctrlKey: event.ctrlKey,
    });
  };
  // Pinch gestures, where the web view reports them.
  const onGestureStart = () => panZoom.update({ kind: "pinchStart" });
  const onGestureChange = (event: Event) => {
    const gesture = event as Event & { scale: number; clientX: number; clientY: number };
    event.preventDefault();
    panZoom.update({ kind: "pinchChange", scale: gesture.scale, point: client(gesture) });
  };

  element.addEventListener("wheel", onWheel, { passive: false });
  element.addEventListener("gesturestart", onGestureStart);
  element.addEventListener("gesturechange", onGestureChange);

  return {
    /**
     * Press and release on the canvas. They go through the page's delegated handlers, like the
     * items' own, so an item that stops a press keeps it from the canvas.
     */
    onPointerDown,
    onPointerUp,
    /** A left press on a node header or comment box title (the item stopped it from reaching the canvas). */
    itemPress(event: PointerEvent | MouseEvent, item: SelectionItem): void {
      const drag = createItemDrag(deps, { item, point: deps.toGraph(client(event)), toggle: event.ctrlKey || event.metaKey });
      if (!drag) return;
      follow({ update: (move) => drag.update(deps.toGraph(client(move)), move.shiftKey), destroy: () => drag.destroy() });
    },
    dispose(): void {
      endPress();
      panZoom.destroy();
      element.removeEventListener("wheel", onWheel);
      element.removeEventListener("gesturestart", onGestureStart);
      element.removeEventListener("gesturechange", onGestureChange);
    },
  };
}
