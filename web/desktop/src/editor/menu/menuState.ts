import type { XY } from "@kestrolune/engine";
import type { EditorState } from "../editorState";
import type { GraphState } from "../graphState";

export interface OpenMenu<P> {
  graph: GraphState;
  /** Client point where the menu was asked for. */
  position: XY;
  /** The pin held while the menu was opened: its node types are offered for linking to it. */
  held?: P;
}

/** The node menu that the editor state asks for, if any. */
export function openMenuOf<P>(state: EditorState<P>): OpenMenu<P> | undefined {
  if (state.status === "schemaMenuOpen") return { graph: state.graph, position: state.position };
  if ((state.status === "pinDragMode" || state.status === "connectionAssignMode") && state.state.status === "schemaMenuOpen") {
    return { graph: state.state.graph, position: state.state.position, held: state.pin };
  }
  return undefined;
}

/** The state after a node was picked: a connection-assigning session goes on, anything else ends. */
export function stateAfterPick<P>(state: EditorState<P>): EditorState<P> {
  if (state.status === "connectionAssignMode") return { status: "connectionAssignMode", pin: state.pin, state: { status: "active" } };
  return { status: "idle" };
}
