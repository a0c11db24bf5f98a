import type { XY } from "@kestrolune/engine";
import { dragDelta } from "../../geometry";
import type { SelectionItem } from "../../graphState";

export interface DragPress {
  item: SelectionItem;
  /** Graph point of the press. */
  point: XY;
  /** Ctrl or Meta held at the press. */
  toggle: boolean;
}

export interface ItemDragDeps {
  selection(): SelectionItem[];
  select(items: SelectionItem[]): void;
  /** Start positions of what moves with this selection: its items and the nodes inside its boxes. */
  startPositions(selection: SelectionItem[]): Map<SelectionItem, XY>;
  /** Moves every item to its start plus the delta, in one go. */
  moveAll(starts: Map<SelectionItem, XY>, delta: XY): void;
  save(): void;
}

export function sameItem(a: SelectionItem, b: SelectionItem): boolean {
  return a.type === b.type && a.id === b.id;
}

/**
 * The press on a node header or comment box title and the drag that may follow. Returns undefined
 * when the press only selected the item (an empty selection before it).
 */
export function createItemDrag(deps: ItemDragDeps, press: DragPress) {
  const before = deps.selection();
  if (before.length === 0) {
    deps.select([press.item]);
    return undefined;
  }
  const wasSelected = before.some((entry) => sameItem(entry, press.item));
  let current = before;
  if (!wasSelected) current = press.toggle ? [...before, press.item] : [press.item];
  if (current !== before) deps.select(current);
  const starts = deps.startPositions(current);
  let moved = false;
  return {
    /** The pointer's graph point and whether Shift frees the move from the grid. */
    update(point: XY, free: boolean): void {
      moved = true;
      deps.moveAll(starts, dragDelta(press.point, point, free));
    },
    /** The release: a click without a move adjusts the selection; every press ends in a save. */
    destroy(): void {
      if (!moved) {
        if (press.toggle && wasSelected) deps.select(current.filter((entry) => !sameItem(entry, press.item)));
        else if (!press.toggle) deps.select([press.item]);
      }
      deps.save();
    },
  };
}
