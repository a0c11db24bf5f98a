import type { XY } from "@kestrolune/engine";
import type { GraphState } from "./graphState";

export interface MenuPlace {
  status: "schemaMenuOpen";
  position: XY;
  graph: GraphState;
}

export type EditorState<P> =
  | { status: "idle" }
  | { status: "schemaMenuOpen"; graph: GraphState; position: XY }
  | {
      status: "pinDragMode";
      pin: P;
      state: { status: "awaitingDragConfirmation" } | { status: "draggingPin" } | MenuPlace;
    }
  | { status: "connectionAssignMode"; pin: P; state: { status: "active" } | MenuPlace };

export type EditorEvent<P> =
  /** `assignable`: the pin is a data output or an exec input, which may feed several inputs. */
  | { type: "pinPress"; pin: P; ctrlOrMeta: boolean; assignable: boolean }
  | { type: "heldPinLeft" }
  | { type: "heldPinEntered" }
  | { type: "pinRelease"; pin: P }
  | { type: "nodeRelease" }
  | { type: "canvasRelease"; button: number; position: XY; graph: GraphState; endedPan: boolean }
  /** The button that holds a pin was released where no canvas is (a side panel, the header, the tab bar). */
  | { type: "dragReleasedOutside" }
  | { type: "canvasLeftPress" }
  | { type: "panStarted" }
  | { type: "escape" };

/** Side effects the caller carries out, in order. */
export type EditorEffect<P> =
  { type: "connect"; clicked: P; held: P } | { type: "save" } | { type: "hover"; pin: P } | { type: "clearSelection" };

export interface Transition<P> {
  state: EditorState<P>;
  effects: EditorEffect<P>[];
}

export const idle = { status: "idle" } as const;

/** The interaction state machine of the editor; pure, so every row can be checked in a table. */
export function transition<P>(state: EditorState<P>, event: EditorEvent<P>): Transition<P> {
  const stay: Transition<P> = { state, effects: [] };
  switch (event.type) {
    case "pinPress":
      if (state.status === "idle") {
        if (event.ctrlOrMeta && event.assignable) {
          return { state: { status: "connectionAssignMode", pin: event.pin, state: { status: "active" } }, effects: [] };
        }
        return { state: { status: "pinDragMode", pin: event.pin, state: { status: "awaitingDragConfirmation" } }, effects: [] };
      }
      if (state.status === "connectionAssignMode") {
        return { state, effects: [{ type: "connect", clicked: event.pin, held: state.pin }, { type: "save" }] };
      }
      return stay;
    case "heldPinLeft":
      if (state.status !== "pinDragMode" || state.state.status === "schemaMenuOpen") return stay;
      return { state: { ...state, state: { status: "draggingPin" } }, effects: [] };
    case "heldPinEntered":
      if (state.status !== "pinDragMode" || state.state.status === "schemaMenuOpen") return stay;
      return { state: { ...state, state: { status: "awaitingDragConfirmation" } }, effects: [] };
    case "pinRelease":
      if (state.status !== "pinDragMode" || state.state.status === "schemaMenuOpen") return stay;
      if (event.pin === state.pin) return { state: idle, effects: [{ type: "hover", pin: event.pin }] };
      return {
        state: idle,
        effects: [{ type: "hover", pin: event.pin }, { type: "connect", clicked: event.pin, held: state.pin }, { type: "save" }],
      };
    case "nodeRelease":
      if (state.status === "pinDragMode" && state.state.status === "draggingPin") return { state: idle, effects: [] };
      return stay;
    case "canvasRelease": {
      const menu: MenuPlace = { status: "schemaMenuOpen", position: event.position, graph: event.graph };
      if (event.button === 2) {
        if (event.endedPan) return stay;
        if (state.status === "connectionAssignMode") return { state: { ...state, state: menu }, effects: [] };
        return { state: { status: "schemaMenuOpen", graph: event.graph, position: event.position }, effects: [] };
      }
      if (event.button === 0 && state.status === "pinDragMode" && state.state.status !== "schemaMenuOpen") {
        return { state: { ...state, state: menu }, effects: [] };
      }
      return stay;
    }
    case "dragReleasedOutside":
      if (state.status === "pinDragMode" && state.state.status !== "schemaMenuOpen") return { state: idle, effects: [] };
      return stay;
    case "canvasLeftPress":
      return { state: idle, effects: [{ type: "clearSelection" }] };
    case "panStarted":
      return { state: idle, effects: [] };
    case "escape":
      // With the node menu open, the menu handles Escape itself.
      if ((state.status === "pinDragMode" || state.status === "connectionAssignMode") && state.state.status !== "schemaMenuOpen") {
        return { state: idle, effects: [] };
      }
      return stay;
  }
}
