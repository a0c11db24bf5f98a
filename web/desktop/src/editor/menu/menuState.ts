import { createMemo, type Accessor } from "solid-js";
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

/**
 * The node menu that the editor state asks for, if any. The position is copied out of the state, so
 * a menu asked for at another point is another value even where the state store kept its object.
 */
export function openMenuOf<P>(state: EditorState<P>): OpenMenu<P> | undefined {
  if (state.status === "schemaMenuOpen") return { graph: state.graph, position: { x: state.position.x, y: state.position.y } };
  if ((state.status === "pinDragMode" || state.status === "connectionAssignMode") && state.state.status === "schemaMenuOpen") {
    const position = state.state.position;
    return { graph: state.state.graph, position: { x: position.x, y: position.y }, held: state.pin };
  }
  return undefined;
}

/** Whether two menus are the same one: same graph, same point, same held pin. */
export function sameMenu<P>(a: OpenMenu<P> | undefined, b: OpenMenu<P> | undefined): boolean {
  if (a === undefined || b === undefined) return a === b;
  return a.graph.id === b.graph.id && a.position.x === b.position.x && a.position.y === b.position.y && a.held === b.held;
}

/**
 * The open node menu as a memo that changes only when another menu is asked for, so a view keyed
 * on it is rebuilt (and its search field takes the focus) each time the menu opens or moves.
 */
export function createOpenMenu<P>(state: () => EditorState<P>): Accessor<OpenMenu<P> | undefined> {
  return createMemo(() => openMenuOf(state()), undefined, { equals: sameMenu });
}

/** The state after a node was picked: a connection-assigning session goes on, anything else ends. */
export function stateAfterPick<P>(state: EditorState<P>): EditorState<P> {
  if (state.status === "connectionAssignMode") return { status: "connectionAssignMode", pin: state.pin, state: { status: "active" } };
  return { status: "idle" };
}
