import { createContext, useContext, type Accessor, type Setter } from "solid-js";
import type { AnyPin, Core } from "@kestrolune/engine";
import type { NodeSizes } from "./canvas/nodeSizes";
import type { EditorState } from "./editorState";
import type { GraphState } from "./graphState";
import type { PinPositions } from "./pinGeometry";
import type { SaveRequest } from "./saveRequest";
import type { SetStoreFunction } from "solid-js/store";

export interface SidebarState {
  width: number;
  open: boolean;
}

export interface Sidebar {
  state: SidebarState;
  setState: SetStoreFunction<SidebarState>;
}

export type Environment = "custom" | "browser";

export interface EditorContextValue {
  state: EditorState<AnyPin>;
  setState(next: EditorState<AnyPin>): void;
  hoveringPin: Accessor<AnyPin | null>;
  setHoveringPin: Setter<AnyPin | null>;
  core: Core;
  save: SaveRequest;
  /** Node sizes, measured or (never on screen) computed; outside the reactive graph. */
  nodeSizes: NodeSizes;
  pinPositions: PinPositions;
  leftSidebar: Sidebar;
  rightSidebar: Sidebar;
  environment: Environment;
  currentGraphIndex: Accessor<number>;
  setCurrentGraphIndex(index: number): void;
  graphStates: GraphState[];
  setGraphStates: SetStoreFunction<GraphState[]>;
}

export const EditorContext = createContext<EditorContextValue>();

export function useEditor(): EditorContextValue {
  const context = useContext(EditorContext);
  if (!context) throw new Error("Editor views must be placed inside an Editor");
  return context;
}
