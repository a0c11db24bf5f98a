import { ReactiveMap } from "@solid-primitives/map";
import type { PinRef } from "./pinRef";

/**
 * A graph's links: output `PinRef` to the input `PinRef`s linked to it. Lists are frozen and
 * replaced whole on every change, so the map's own reactivity covers them.
 */
export class LinkMap extends ReactiveMap<PinRef, readonly PinRef[]> {
  /** @param onChange told after every change of an output's entry, so that output can follow it */
  constructor(private readonly onChange?: (output: PinRef) => void) {
    super();
  }

  override set(output: PinRef, inputs: readonly PinRef[]): this {
    super.set(output, inputs);
    this.onChange?.(output);
    return this;
  }

  override delete(output: PinRef): boolean {
    const deleted = super.delete(output);
    if (deleted) this.onChange?.(output);
    return deleted;
  }

  override clear(): void {
    const outputs = [...Map.prototype.keys.call(this)] as PinRef[];
    super.clear();
    for (const output of outputs) this.onChange?.(output);
  }

  /** The output's entry, never subscribing. */
  peek(output: PinRef): readonly PinRef[] | undefined {
    return Map.prototype.get.call(this, output) as readonly PinRef[] | undefined;
  }
}

export function createLinkMap(onChange?: (output: PinRef) => void): LinkMap {
  return new LinkMap(onChange);
}

/** Appends a link, making the output's list when it is new. */
export function appendLink(links: LinkMap, output: PinRef, input: PinRef): void {
  links.set(output, Object.freeze([...(links.get(output) ?? []), input]));
}

/** Removes the first occurrence of the input from the output's list; the list stays, maybe empty. */
export function removeLink(links: LinkMap, output: PinRef, input: PinRef): void {
  const list = links.get(output);
  if (list === undefined) return;
  const index = list.indexOf(input);
  if (index < 0) return;
  links.set(output, Object.freeze([...list.slice(0, index), ...list.slice(index + 1)]));
}
