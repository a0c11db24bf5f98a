import {
  nodesInRect,
  selectionClipboardItem,
  type CommentBox,
  type Graph,
  type MeasureNode,
  type Node,
  type WrittenClipboardItem,
} from "@kestrolune/engine";
import type { SelectionItem } from "../graphState";

/**
 * The clipboard item of a tab's selection: the chosen nodes and comment boxes, and every node
 * lying wholly inside a chosen box (by measured size). Ids that no longer name an item are skipped.
 */
export function selectionItemOf(graph: Graph, selection: readonly SelectionItem[], measure: MeasureNode): WrittenClipboardItem {
  const nodes: Node[] = [];
  const commentBoxes: CommentBox[] = [];
  const takenAlong: Node[] = [];
  for (const item of selection) {
    if (item.type === "node") {
      const node = graph.nodes.get(item.id);
      if (node && !nodes.includes(node)) nodes.push(node);
      continue;
    }
    const box = graph.commentBoxes.get(item.id);
    if (!box || commentBoxes.includes(box)) continue;
    commentBoxes.push(box);
    const rect = { x: box.position.x, y: box.position.y, width: box.size.x, height: box.size.y };
    for (const node of nodesInRect(graph.nodes.values(), rect, measure)) takenAlong.push(node);
  }
  return selectionClipboardItem({ nodes, commentBoxes, takenAlong });
}

/** How many items a copy put on the clipboard, as the notification counts them. */
export function copiedCount(item: WrittenClipboardItem): number {
  return item.type === "selection" ? item.nodes.length + item.commentBoxes.length : 1;
}
