import { z } from "zod";
import {
  serializedCommentBoxSchema,
  serializedConnectionSchema,
  serializedGraphSchema,
  serializedNodeSchema,
  serializedProjectSchema,
  xySchema,
  type WrittenCommentBox,
  type WrittenConnection,
  type WrittenGraph,
  type WrittenNode,
  type WrittenProject,
} from "../project-file/records";

export const clipboardItemSchema = z.discriminatedUnion("type", [
  z.object({
    type: z.literal("selection"),
    origin: xySchema,
    nodes: z.array(serializedNodeSchema),
    commentBoxes: z.array(serializedCommentBoxSchema),
    connections: z.array(serializedConnectionSchema),
  }),
  z.object({ type: z.literal("graph"), graph: serializedGraphSchema }),
  z.object({ type: z.literal("node"), node: serializedNodeSchema }),
  z.object({
    type: z.literal("commentBox"),
    commentBox: serializedCommentBoxSchema,
    nodes: z.array(serializedNodeSchema),
    connections: z.array(serializedConnectionSchema),
  }),
  z.object({ type: z.literal("project"), project: serializedProjectSchema }),
]);

/** A clipboard item as read: checked and normalised. */
export type ClipboardItem = z.output<typeof clipboardItemSchema>;
export type SelectionItem = Extract<ClipboardItem, { type: "selection" }>;

/** A clipboard item as written. */
export type WrittenClipboardItem =
  | {
      type: "selection";
      origin: [number, number];
      nodes: WrittenNode[];
      commentBoxes: WrittenCommentBox[];
      connections: WrittenConnection[];
    }
  | { type: "graph"; graph: WrittenGraph }
  | { type: "node"; node: WrittenNode }
  | { type: "commentBox"; commentBox: WrittenCommentBox; nodes: WrittenNode[]; connections: WrittenConnection[] }
  | { type: "project"; project: WrittenProject };

/**
 * The clipboard text of an item: Base64 of its compact JSON, one byte per character. A text
 * with a character above U+00FF cannot be encoded this way and fails.
 */
export function serializeClipboardItem(item: WrittenClipboardItem): string {
  return btoa(JSON.stringify(item));
}

/** Reads a clipboard text; fails on bad Base64, bad JSON or a record that is not an item. */
export function deserializeClipboardItem(text: string): ClipboardItem {
  return clipboardItemSchema.parse(JSON.parse(atob(text)));
}

/** "node" and "commentBox" items read as selections placed relative to the item's own position. */
export function asSelection(item: ClipboardItem): SelectionItem | undefined {
  switch (item.type) {
    case "selection":
      return item;
    case "node":
      return { type: "selection", origin: item.node.position, nodes: [item.node], commentBoxes: [], connections: [] };
    case "commentBox":
      return {
        type: "selection",
        origin: item.commentBox.position,
        nodes: item.nodes,
        commentBoxes: [item.commentBox],
        connections: item.connections,
      };
    default:
      return undefined;
  }
}
