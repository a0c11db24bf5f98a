import { createContext, useContext, type Accessor } from "solid-js";
import type { Graph, Node, XY } from "@kestrolune/engine";
import type { GraphState, SelectionItem } from "./graphState";

export interface GraphContextValue {
  model: Accessor<Graph>;
  state: GraphState;
  offset: Accessor<XY>;
  toGraphSpace(p: XY): XY;
  toScreenSpace(p: XY): XY;
  selectOnly(item: SelectionItem): void;
  /** Whether the tab's selection holds the item; only views whose answer changes are told. */
  isSelected(item: SelectionItem): boolean;
  /** Whether the item shows its rename field. */
  isRenaming(item: SelectionItem): boolean;
  setRenaming(item: SelectionItem | undefined): void;
  /** A press on a node header or comment box title: the item drag, or a long press's menu. */
  headerPress(event: PointerEvent, item: SelectionItem): void;
  /** Keeps a mounted node's size and pin centres current; returns the function that stops it. */
  measureNode(node: Node, element: HTMLElement, measurePins: () => void): () => void;
}

export const GraphContext = createContext<GraphContextValue>();

export function useGraph(): GraphContextValue {
  const context = useContext(GraphContext);
  if (!context) throw new Error("Graph views must be placed inside a GraphCanvas");
  return context;
}
