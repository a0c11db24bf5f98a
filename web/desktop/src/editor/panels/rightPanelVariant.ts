/** What the right panel shows for the shown graph and its selection. */
export type RightPanelVariant<N, B> =
  { kind: "Blank" } | { kind: "Node"; node: N } | { kind: "Comment Box"; box: B } | { kind: "Graph"; multiple: boolean };

export interface SelectableGraph<N, B> {
  nodes: { get(id: number): N | undefined };
  commentBoxes: { get(id: number): B | undefined };
}

export interface SelectedItem {
  type: "node" | "commentBox";
  id: number;
}

type Existing<N, B> = { type: "node"; node: N } | { type: "commentBox"; box: B };

/** The item a selection entry names, or undefined when it was deleted. */
function existing<N, B>(graph: SelectableGraph<N, B>, { type, id }: SelectedItem): Existing<N, B> | undefined {
  if (type === "node") {
    const node = graph.nodes.get(id);
    return node === undefined ? undefined : { type, node };
  }
  const box = graph.commentBoxes.get(id);
  return box === undefined ? undefined : { type, box };
}

/**
 * One existing node or comment box gets its own panel; anything else shows the graph's. The
 * selection keeps the ids of deleted items, so only the items that still exist are counted.
 */
export function rightPanelVariant<N, B>(
  graph: SelectableGraph<N, B> | undefined,
  selection: readonly SelectedItem[],
): RightPanelVariant<N, B> {
  if (graph === undefined) return { kind: "Blank" };
  const items = selection.flatMap((item) => existing(graph, item) ?? []);
  if (items.length === 1) {
    const item = items[0]!;
    return item.type === "node" ? { kind: "Node", node: item.node } : { kind: "Comment Box", box: item.box };
  }
  return { kind: "Graph", multiple: items.length > 1 };
}
