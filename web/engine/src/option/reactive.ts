import { createMemo, createSignal, type Accessor, type MemoOptions, type Setter, type SignalOptions } from "solid-js";
import { None, type Option } from "./option";

export interface OptionMemoOptions<T> extends Omit<MemoOptions<Option<T>>, "equals"> {
  /** Compares two held values; only consulted when both results are Some. */
  equals?: (a: T, b: T) => boolean;
}

export function createOptionMemo<T>(compute: () => Option<T>, options?: OptionMemoOptions<T>): Accessor<Option<T>> {
  const equalsHeld = options?.equals;
  return createMemo<Option<T>>(compute, None, {
    ...options,
    equals: (a, b) => a.eq(b) || (equalsHeld !== undefined && a.isSome() && b.isSome() && equalsHeld(a.value, b.value)),
  });
}

export function createOptionSignal<T>(
  initial: Option<T>,
  options?: Omit<SignalOptions<Option<T>>, "equals">,
): [Accessor<Option<T>>, Setter<Option<T>>] {
  return createSignal<Option<T>>(initial, { ...options, equals: (a, b) => a.eq(b) });
}
