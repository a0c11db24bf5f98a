import { ReactiveMap } from "@solid-primitives/map";
import type { PinRef } from "./pinRef";

/**
 * A graph's links: output `PinRef` to the input `PinRef`s linked to it. Lists are frozen and
 * replaced whole on every change, so the map's own reactivity covers them.
 */
export class LinkMap extends ReactiveMap<PinRef, readonly PinRef[]> {
  /** @param onStore told after every store under an output, so that output can start following it */
  constructor(private readonly onStore?: (output: PinRef) => void) {
    super();
  }

  override set(output: PinRef, inputs: readonly PinRef[]): this {
    super.set(output, inputs);
    this.onStore?.(output);
    return this;
  }
}

export function createLinkMap(onStore?: (output: PinRef) => void): LinkMap {
  return new LinkMap(onStore);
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
