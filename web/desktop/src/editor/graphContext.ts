import { createContext, useContext, type Accessor } from "solid-js";
import type { Graph, XY } from "@kestrolune/engine";
import type { GraphState } from "./graphState";

export interface GraphContextValue {
  model: Accessor<Graph>;
  state: GraphState;
  offset: Accessor<XY>;
  toGraphSpace(p: XY): XY;
  toScreenSpace(p: XY): XY;
  selectOnly(item: { type: "node" | "commentBox"; id: number }): void;
  /** Starts the press-and-drag of a node header or comment box title. */
  itemPress(event: PointerEvent | MouseEvent, item: { type: "node" | "commentBox"; id: number }): void;
}

export const GraphContext = createContext<GraphContextValue>();

export function useGraph(): GraphContextValue {
  const context = useContext(GraphContext);
  if (!context) throw new Error("Graph views must be placed inside a GraphCanvas");
  return context;
}
