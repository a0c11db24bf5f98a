import type { XY } from "@kestrolune/engine";
import { spanRect } from "../../geometry";
import type { SelectionItem } from "../../graphState";
import type { Rect } from "../spatialIndex";

export interface RectangleSelectionDeps {
  /** The items lying wholly inside: nodes in graph order, then comment boxes in graph order. */
  itemsInside(rect: Rect): SelectionItem[];
  select(items: SelectionItem[]): void;
  show(rect: Rect | undefined): void;
}

/** A left press on the canvas: each move replaces the selection with what the rectangle holds. */
export function createRectangleSelection(deps: RectangleSelectionDeps, start: XY) {
  return {
    update(point: XY): void {
      const rect = spanRect(start, point);
      deps.show(rect);
      deps.select(deps.itemsInside(rect));
    },
    destroy(): void {
      deps.show(undefined);
    },
  };
}
