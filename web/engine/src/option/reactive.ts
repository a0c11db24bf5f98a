import { createMemo, createSignal, type Accessor, type MemoOptions, type Setter, type SignalOptions } from "solid-js";
import { None, Some, type Option } from "./option";

export interface OptionMemoOptions<T> extends Omit<MemoOptions<Option<T>>, "equals"> {
  /** Compares two held values; only consulted when both results are Some. */
  equals?: (a: T, b: T) => boolean;
}

export function createOptionMemo<T>(compute: () => Option<T>, options?: OptionMemoOptions<T>): Accessor<Option<T>> {
  const equalsHeld = options?.equals;
  return createMemo<Option<T>>(compute, None, {
    ...options,
    equals: (a, b) =>
      a.eq(b) || (equalsHeld !== undefined && a.isSome() && b.isSome() && equalsHeld(a.value, b.value)),
  });
}

export function createOptionSignal<T>(
  initial: Option<T>,
  options?: Omit<SignalOptions<Option<T>>, "equals">,
): [Accessor<Option<T>>, Setter<Option<T>>] {
  return createSignal<Option<T>>(initial, { ...options, equals: (a, b) => a.eq(b) });
}

type OptionUpdate<T> = Option<T> | ((previous: Option<T>) => Option<T>);

function storage(): Storage | undefined {
  return (globalThis as { localStorage?: Storage }).localStorage;
}

/**
 * Keeps a signal in local storage under `key`: Some is stored as the JSON of its value,
 * None removes the key. Storage is only written through the returned setter.
 */
export function persistedOption<T>(
  signal: [Accessor<Option<T>>, Setter<Option<T>>],
  key: string,
): [Accessor<Option<T>>, (update: OptionUpdate<T>) => Option<T>] {
  const [get, set] = signal;
  try {
    const stored = storage()?.getItem(key);
    if (stored) set(() => Some(JSON.parse(stored) as T));
  } catch {
    // Unreadable text, or JSON null that Some refuses: keep the initial value.
  }
  const persist = (update: OptionUpdate<T>): Option<T> => {
    if (typeof update === "function") set(update);
    else set(() => update);
    const next = get();
    if (next.isSome()) storage()?.setItem(key, JSON.stringify(next.value));
    else storage()?.removeItem(key);
    return next;
  };
  return [get, persist];
}
