import type { SelectionItem } from "../graphState";

export interface ItemMenuEntry {
  label: string;
  danger?: boolean;
  onSelect(): void;
}

export interface ItemMenuActions {
  rename(): void;
  /** Whether the node's pins are folded; undefined for a comment box. */
  folded?: boolean;
  toggleFold(): void;
  delete(): void;
  deleteWithNodes(): void;
}

/** The entries of the canvas's one context menu for the item it was opened on. */
export function itemMenuEntries(item: SelectionItem, actions: ItemMenuActions): ItemMenuEntry[] {
  if (item.type === "node") {
    return [
      { label: "Rename", onSelect: actions.rename },
      { label: actions.folded ? "Expand" : "Collapse", onSelect: actions.toggleFold },
      { label: "Delete", danger: true, onSelect: actions.delete },
    ];
  }
  return [
    { label: "Rename", onSelect: actions.rename },
    { label: "Delete", danger: true, onSelect: actions.delete },
    { label: "Delete with nodes", danger: true, onSelect: actions.deleteWithNodes },
  ];
}

/** The item whose header or title holds the element, from the views' data attributes. */
export function menuItemAt(target: Element | null): SelectionItem | undefined {
  const header = target?.closest("[data-node-header],[data-comment-box-title]");
  if (!header) return undefined;
  const node = header.getAttribute("data-node-header");
  if (node !== null) return { type: "node", id: Number(node) };
  return { type: "commentBox", id: Number(header.getAttribute("data-comment-box-title")) };
}
