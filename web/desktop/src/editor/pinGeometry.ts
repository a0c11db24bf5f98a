import { createSignal, getListener, type Signal } from "solid-js";
import type { AnyPin, Node, XY } from "@kestrolune/engine";
import { estimatedPinOffset } from "./canvas/nodeLayout";

interface MeasuredOffset extends XY {
  /** The node's folding when it was measured: rows move when it changes. */
  folded: boolean;
}

/**
 * Where pins sit. Each pin's offset inside its node is measured once per layout change of that
 * node and kept when the node's view leaves the screen; its centre in graph space is the node's
 * position plus that offset. Panning and zooming therefore read no layout at all. A pin that was
 * never measured (or whose node was folded or unfolded since) gets the offset the node's layout
 * would give it.
 */
export class PinPositions {
  private readonly offsets = new WeakMap<AnyPin, MeasuredOffset>();
  /**
   * A node's offsets change together (its view measures all its pins at once), so reactive readers
   * follow one signal per node, made on the first reactive read: the link layer reads thousands
   * of never-measured pins.
   */
  private readonly nodeSignals = new WeakMap<Node, Signal<undefined>>();

  setOffset(pin: AnyPin, offset: XY): void {
    const node = pin.node as Node;
    const folded = node.state.foldPins;
    const old = this.offsets.get(pin);
    if (old && old.x === offset.x && old.y === offset.y && old.folded === folded) return;
    this.offsets.set(pin, { x: offset.x, y: offset.y, folded });
    this.nodeSignals.get(node)?.[1](undefined);
  }

  private track(node: Node): void {
    if (getListener() === null) return;
    let signal = this.nodeSignals.get(node);
    if (signal === undefined) {
      signal = createSignal(undefined, { equals: false });
      this.nodeSignals.set(node, signal);
    }
    signal[0]();
  }

  /** The measured offset, while it still fits the node's folding. */
  private measuredOffset(pin: AnyPin): XY | undefined {
    this.track(pin.node as Node);
    const offset = this.offsets.get(pin);
    return offset && offset.folded === (pin.node as Node).state.foldPins ? offset : undefined;
  }

  /** The pin's centre in graph coordinates; undefined only for a pin its node does not list. */
  get(pin: AnyPin): XY | undefined {
    const offset = this.measuredOffset(pin) ?? estimatedPinOffset(pin);
    if (offset === undefined) return undefined;
    const position = (pin.node as Node).state.position;
    return { x: position.x + offset.x, y: position.y + offset.y };
  }

  /** The centre only when a view has measured it. */
  measured(pin: AnyPin): XY | undefined {
    const offset = this.measuredOffset(pin);
    if (offset === undefined) return undefined;
    const position = (pin.node as Node).state.position;
    return { x: position.x + offset.x, y: position.y + offset.y };
  }
}
