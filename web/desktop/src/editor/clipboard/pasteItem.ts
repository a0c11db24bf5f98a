import { batch, untrack } from "solid-js";
import {
  asSelection,
  deserializeClipboardItem,
  deserializeCommentBox,
  deserializeConnections,
  deserializeGraph,
  deserializeNode,
  deserializeProject,
  storedLinksByNode,
  PinBudget,
  PinCountError,
  type ClipboardItem,
  type CommentBox,
  type Core,
  type Graph,
  type Node,
  type SelectionItem,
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

function failure(message: string, cause?: unknown): Error {
  // A node refused for its pin count says which one and why; that is the message to show.
  if (cause instanceof PinCountError) return cause;
  return cause === undefined ? new Error(message) : new Error(message, { cause });
}

/**
 * Adds a copied selection to the graph at `at`, under new ids, with the links among its nodes.
 * Every item is built before any is added, so a failure adds nothing: what was built is ended
 * (a built node already listens for its events) and the graph's id counter is put back.
 */
export function pasteSelection(graph: Graph, item: SelectionItem, at: XY): { nodes: Node[]; commentBoxes: CommentBox[] } {
  const place = (position: XY): XY => ({ x: at.x + position.x - item.origin.x, y: at.y + position.y - item.origin.y });
  const counter = graph.idCounter;
  const idMap = new Map<number, number>();
  const nodes: Node[] = [];
  const commentBoxes: CommentBox[] = [];
  try {
    untrack(() => {
      const linked = storedLinksByNode(item.connections);
      // What the pasted nodes' data may ask for in all, whatever the graph holds already.
      const budget = new PinBudget();
      for (const stored of item.nodes) {
        const id = graph.generateId();
        idMap.set(stored.id, id);
        let node: Node | undefined;
        try {
          node = deserializeNode(graph, { ...stored, id, position: place(stored.position) }, linked.get(stored.id), undefined, budget);
        } catch (error) {
          throw failure("Failed to deserialize node", error);
        }
        if (node === undefined) throw failure("Failed to deserialize node");
        nodes.push(node);
      }
      for (const stored of item.commentBoxes) {
        try {
          commentBoxes.push(deserializeCommentBox(graph, { ...stored, id: graph.generateId(), position: place(stored.position) }));
        } catch (error) {
          throw failure("Failed to deserialize comment box", error);
        }
      }
    });
  } catch (error) {
    for (const node of nodes) node.dispose();
    graph.idCounter = counter;
    throw error;
  }
  // Links reaching outside the copied nodes would land on whatever node holds that id here.
  const internal = item.connections.filter(({ from, to }) => idMap.has(from.node) && idMap.has(to.node));
  untrack(() =>
    batch(() => {
      for (const node of nodes) graph.nodes.set(node.id, node);
      for (const box of commentBoxes) graph.commentBoxes.set(box.id, box);
      deserializeConnections(internal, graph.connections, idMap);
    }),
  );
  return { nodes, commentBoxes };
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
    const project = core.project;
    const counter = project.graphIdCounter;
    const id = project.generateGraphId();
    let graph: Graph;
    try {
      graph = deserializeGraph(project, { ...item.graph, id });
    } catch (error) {
      project.graphIdCounter = counter;
      throw failure("Failed to deserialize graph", error);
    }
    project.graphs.set(id, graph);
    return { type: "graph", graph };
  }
  if (item.type === "project") {
    const record = item.project;
    try {
      await core.load((c) => deserializeProject(c, record));
    } catch (error) {
      throw failure("Failed to deserialize project", error);
    }
    return { type: "project" };
  }
  return { type: "dropped" };
}
