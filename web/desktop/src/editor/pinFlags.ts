import type { EditorState } from "./editorState";

export interface PinRules<P> {
  isOutput(pin: P): boolean;
  canConnect(output: P, input: P): boolean;
}

/** The held pin of a pin drag or connection-assign mode, if any. */
export function heldPin<P>(state: EditorState<P>): P | undefined {
  return state.status === "pinDragMode" || state.status === "connectionAssignMode" ? state.pin : undefined;
}

export function pinIsActive<P>(state: EditorState<P>, hovering: P | null, pin: P): boolean {
  return hovering === pin || heldPin(state) === pin;
}

/**
 * Whether a pin is dimmed: only while a held pin is being dragged out or assigned, and then every
 * pin that could not take a link from (or give one to) the held pin.
 */
export function pinIsDimmed<P>(state: EditorState<P>, pin: P, rules: PinRules<P>): boolean {
  const dragging = state.status === "pinDragMode" && state.state.status === "draggingPin";
  if (!dragging && state.status !== "connectionAssignMode") return false;
  const held = (state as { pin: P }).pin;
  if (pin === held) return false;
  const heldIsOutput = rules.isOutput(held);
  if (rules.isOutput(pin) === heldIsOutput) return true;
  return heldIsOutput ? !rules.canConnect(held, pin) : !rules.canConnect(pin, held);
}

/** During a pin drag only a pin that could pair with the held pin becomes the hovered pin. */
export function pinMayHover<P>(state: EditorState<P>, pin: P, rules: PinRules<P>): boolean {
  if (state.status !== "pinDragMode") return true;
  const held = state.pin;
  if (rules.isOutput(held)) return !rules.isOutput(pin) && rules.canConnect(held, pin);
  return rules.isOutput(pin) && rules.canConnect(pin, held);
}
