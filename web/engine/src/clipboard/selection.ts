import { batch, untrack } from "solid-js";
import type { CommentBox } from "../model/commentBox";
import type { Graph } from "../model/graph";
import type { Project } from "../model/project";
import type { Node } from "../model/node";
import type { XY } from "../model/xy";
import { PinBudget, PinCountError } from "../io/pinCount";
import { deserializeCommentBox, deserializeConnections, deserializeGraph, deserializeNode, storedLinksByNode } from "../project-file/read";
import type { SerializedGraph } from "../project-file/records";
import { serializeCommentBox, serializeLinks, serializeNode } from "../project-file/write";
import type { SelectionItem, WrittenClipboardItem } from "./clipboardItem";

/**
 * A "selection" item of the chosen nodes and boxes, plus nodes taken along (those inside a
 * copied box). The origin is the top-left of what was chosen; nodes taken along do not move it.
 */
export function selectionClipboardItem(args: {
  nodes: Iterable<Node>;
  commentBoxes: Iterable<CommentBox>;
  takenAlong?: Iterable<Node>;
}): WrittenClipboardItem {
  const chosen = [...args.nodes];
  const boxes = [...args.commentBoxes];
  const positions = [...chosen.map((node) => node.state.position), ...boxes.map((box) => box.position)];
  const origin: [number, number] =
    positions.length === 0 ? [0, 0] : [Math.min(...positions.map((p) => p.x)), Math.min(...positions.map((p) => p.y))];
  const nodes = [...new Set([...chosen, ...(args.takenAlong ?? [])])];
  return {
    type: "selection",
    origin,
    nodes: nodes.map(serializeNode),
    commentBoxes: boxes.map(serializeCommentBox),
    connections: serializeLinks(nodes),
  };
}

/**
 * The error a paste fails with: a node refused for its pin count says which one and why, and
 * that is the message to show; anything else says what could not be read.
 */
export function pasteFailure(message: string, cause?: unknown): Error {
  if (cause instanceof PinCountError) return cause;
  return cause === undefined ? new Error(message) : new Error(message, { cause });
}

/**
 * Adds a copied selection to the graph at `at`, under new ids, with the links among its nodes:
 * each item is placed at `at` plus its offset from the selection's origin. Every item is built
 * before any is added, so a failure adds nothing: what was built is ended (a built node already
 * listens for its events) and the graph's id counter is put back.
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
          throw pasteFailure("Failed to deserialize node", error);
        }
        if (node === undefined) throw pasteFailure("Failed to deserialize node");
        nodes.push(node);
      }
      for (const stored of item.commentBoxes) {
        try {
          commentBoxes.push(deserializeCommentBox(graph, { ...stored, id: graph.generateId(), position: place(stored.position) }));
        } catch (error) {
          throw pasteFailure("Failed to deserialize comment box", error);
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

/** Adds a copied graph to the project under the project's next graph id. */
export function pasteGraph(project: Project, graph: SerializedGraph): Graph {
  const counter = project.graphIdCounter;
  const id = project.generateGraphId();
  let pasted: Graph;
  try {
    pasted = deserializeGraph(project, { ...graph, id });
  } catch (error) {
    project.graphIdCounter = counter;
    throw error;
  }
  project.graphs.set(id, pasted);
  return pasted;
}
