import { ReactiveWeakMap } from "@solid-primitives/map";
import type { AnyPin, Node, XY } from "@kestrolune/engine";

/**
 * Where pins sit. Each pin's offset inside its node is measured once per layout change of that
 * node; its centre in graph space is the node's position plus that offset. Panning and zooming
 * therefore read no layout at all.
 */
export class PinPositions {
  private readonly offsets = new ReactiveWeakMap<AnyPin, XY>();

  setOffset(pin: AnyPin, offset: XY): void {
    const old = this.offsets.get(pin);
    if (old && old.x === offset.x && old.y === offset.y) return;
    this.offsets.set(pin, offset);
  }

  clear(pin: AnyPin): void {
    this.offsets.delete(pin);
  }

  /** The pin's centre in graph coordinates, or undefined until it has been measured. */
  get(pin: AnyPin): XY | undefined {
    const offset = this.offsets.get(pin);
    if (offset === undefined) return undefined;
    const position = (pin.node as Node).state.position;
    return { x: position.x + offset.x, y: position.y + offset.y };
  }
}
