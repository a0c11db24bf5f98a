import {
  asSelection,
  deserializeClipboardItem,
  deserializeProject,
  pasteFailure,
  pasteGraph,
  pasteSelection,
  type ClipboardItem,
  type CommentBox,
  type Core,
  type Graph,
  type Node,
  type XY,
} from "@kestrolune/engine";

export class ClipboardTextError extends Error {
  constructor(cause: unknown) {
    super("The clipboard does not hold anything that can be pasted", { cause });
    this.name = "ClipboardTextError";
  }
}

/** Reads clipboard text as an item; throws `ClipboardTextError` for anything else. */
export function readClipboardItem(text: string): ClipboardItem {
  try {
    return deserializeClipboardItem(text);
  } catch (error) {
    throw new ClipboardTextError(error);
  }
}

export type PasteOutcome =
  | { type: "selection"; nodes: Node[]; commentBoxes: CommentBox[] }
  | { type: "graph"; graph: Graph }
  | { type: "project" }
  /** A selection with no canvas under the pointer goes nowhere. */
  | { type: "dropped" };

/**
 * Pastes a clipboard item: a selection (or a single node or comment box) into the graph under
 * the pointer, a graph into the project, a project in place of the current one.
 */
export async function pasteItem(
  core: Core,
  item: ClipboardItem,
  target: () => { graph: Graph; at: XY } | undefined,
): Promise<PasteOutcome> {
  const selection = asSelection(item);
  if (selection) {
    const where = target();
    if (!where) return { type: "dropped" };
    return { type: "selection", ...pasteSelection(where.graph, selection, where.at) };
  }
  if (item.type === "graph") {
    try {
      return { type: "graph", graph: pasteGraph(core.project, item.graph) };
    } catch (error) {
      throw pasteFailure("Failed to deserialize graph", error);
    }
  }
  if (item.type === "project") {
    const record = item.project;
    try {
      await core.load((c) => deserializeProject(c, record));
    } catch (error) {
      throw pasteFailure("Failed to deserialize project", error);
    }
    return { type: "project" };
  }
  return { type: "dropped" };
}
