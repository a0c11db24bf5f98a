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

/** One existing node or comment box gets its own panel; anything else shows the graph's. */
export function rightPanelVariant<N, B>(
  graph: SelectableGraph<N, B> | undefined,
  selection: readonly SelectedItem[],
): RightPanelVariant<N, B> {
  if (graph === undefined) return { kind: "Blank" };
  if (selection.length === 1) {
    const { type, id } = selection[0]!;
    const node = type === "node" ? graph.nodes.get(id) : undefined;
    if (node !== undefined) return { kind: "Node", node };
    const box = type === "commentBox" ? graph.commentBoxes.get(id) : undefined;
    if (box !== undefined) return { kind: "Comment Box", box };
  }
  return { kind: "Graph", multiple: selection.length > 0 };
}
