import { batch, untrack } from "solid-js";
import { DataOutput, ExecInput, isOutputPin, pinsCanConnect, type AnyPin } from "@kestrolune/engine";
import type { EditorContextValue } from "./context";
import { transition, type EditorEvent } from "./editorState";
import { pinMayHover, type PinRules } from "./pinFlags";

/** The element of a graph canvas; releases over it are the canvas's to handle. */
const CANVAS_SELECTOR = '[data-testid="graph-canvas"]';

export const pinRules: PinRules<AnyPin> = {
  isOutput: isOutputPin,
  canConnect: (output, input) => untrack(() => pinsCanConnect(output, input)),
};

/** Links the clicked pin to the held one when one is an output and the other an input. */
export function connectClicked(clicked: AnyPin, held: AnyPin): void {
  const graph = clicked.node.graph;
  if (isOutputPin(clicked) && !isOutputPin(held)) graph.connectPins(clicked, held);
  else if (!isOutputPin(clicked) && isOutputPin(held)) graph.connectPins(held, clicked);
}

/**
 * Runs one event through the state machine and carries out its effects in one batch.
 * `onClearSelection` is called for the effect that empties the shown tab's selection.
 */
export function dispatch(ctx: EditorContextValue, event: EditorEvent<AnyPin>, onClearSelection?: () => void): void {
  const result = transition<AnyPin>(
    untrack(() => ctx.state),
    event,
  );
  batch(() => {
    if (result.state !== ctx.state) ctx.setState(result.state);
    for (const effect of result.effects) {
      if (effect.type === "connect") connectClicked(effect.clicked, effect.held);
      else if (effect.type === "save") ctx.save();
      else if (effect.type === "hover") ctx.setHoveringPin(() => effect.pin);
      else onClearSelection?.();
    }
  });
}

/** Wires the press, release, hover and double click of one pin glyph to the state machine. */
export function pinHandlers(ctx: EditorContextValue, pin: AnyPin, glyph: () => HTMLElement | undefined) {
  let releasedAt = -Infinity;

  const startDragListeners = () => {
    const element = glyph();
    const onEnter = () => dispatch(ctx, { type: "heldPinEntered" });
    const onLeave = () => dispatch(ctx, { type: "heldPinLeft" });
    const onMove = (event: PointerEvent) => {
      if (!element?.contains(event.target as globalThis.Node)) dispatch(ctx, { type: "heldPinLeft" });
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      stop();
      dispatch(ctx, { type: "escape" });
    };
    const stop = () => {
      element?.removeEventListener("pointerenter", onEnter);
      element?.removeEventListener("pointerleave", onLeave);
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("pointerup", onRelease);
    };
    // Runs after the canvas has seen a release over it; a release anywhere else ends the drag here.
    const onRelease = (event: PointerEvent) => {
      stop();
      if (!(event.target instanceof Element && event.target.closest(CANVAS_SELECTOR))) dispatch(ctx, { type: "dragReleasedOutside" });
    };
    element?.addEventListener("pointerenter", onEnter);
    element?.addEventListener("pointerleave", onLeave);
    window.addEventListener("pointermove", onMove);
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("pointerup", onRelease);
  };

  return {
    onPointerDown(event: PointerEvent) {
      event.stopPropagation();
      event.preventDefault();
      const before = untrack(() => ctx.state.status);
      const assignable = pin instanceof DataOutput || pin instanceof ExecInput;
      dispatch(ctx, { type: "pinPress", pin, ctrlOrMeta: event.ctrlKey || event.metaKey, assignable });
      if (before === "idle" && untrack(() => ctx.state.status) === "pinDragMode") startDragListeners();
    },
    onPointerUp() {
      releasedAt = performance.now();
      dispatch(ctx, { type: "pinRelease", pin });
    },
    onPointerEnter() {
      if (
        pinMayHover(
          untrack(() => ctx.state),
          pin,
          pinRules,
        )
      )
        ctx.setHoveringPin(() => pin);
    },
    onPointerLeave() {
      // The release that ends a drag on this pin set it hovered; a leave reported with it must not undo that.
      if (performance.now() - releasedAt <= 1) return;
      if (untrack(ctx.hoveringPin) === pin) ctx.setHoveringPin(null);
    },
    onDblClick() {
      pin.node.graph.disconnectPin(pin);
      ctx.save();
    },
  };
}
