import type { CommentBox } from "./commentBox";
import type { Node } from "./node";

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export type MeasureNode = (node: Node) => { width: number; height: number } | undefined | null;

function inside(rect: Rect, x: number, y: number, width: number, height: number): boolean {
  return x >= rect.x && y >= rect.y && x + width <= rect.x + rect.width && y + height <= rect.y + rect.height;
}

/** Nodes lying wholly inside; a node that cannot be measured is never inside. */
export function nodesInRect(nodes: Iterable<Node>, rect: Rect, measure: MeasureNode): Set<Node> {
  const found = new Set<Node>();
  for (const node of nodes) {
    const size = measure(node);
    if (!size) continue;
    const { x, y } = node.state.position;
    if (inside(rect, x, y, size.width, size.height)) found.add(node);
  }
  return found;
}

export function commentBoxesInRect(boxes: Iterable<CommentBox>, rect: Rect): Set<CommentBox> {
  const found = new Set<CommentBox>();
  for (const box of boxes) {
    if (inside(rect, box.position.x, box.position.y, box.size.x, box.size.y)) found.add(box);
  }
  return found;
}
