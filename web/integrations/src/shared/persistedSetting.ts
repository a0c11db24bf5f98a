// A stored setting as the packages keep it: an Option in local storage (JSON of the value, the
// key removed for None), checked at start-up. Stored text that does not parse or fit loads
// None, stays in storage untouched, and is reported on the console.
import { createOptionSignal, None, persistedOption, Some, type Option } from "@kestrolune/engine";
import { createSignal, type Accessor } from "solid-js";
import type { z } from "zod";

export type SettingSetter<T> = (value: Option<T>) => Option<T>;

export interface PersistedSettingOptions {
  /**
   * Notify on every write, also of an equal value: a setting whose effect opens a connection is
   * written again to reconnect.
   */
  notifyEqual?: boolean;
}

export function persistedSetting<S extends z.ZodType>(
  key: string,
  schema: S,
  options: PersistedSettingOptions = {},
): [Accessor<Option<z.output<S>>>, SettingSetter<z.output<S>>] {
  const signal = options.notifyEqual ? createSignal<Option<z.output<S>>>(None, { equals: false }) : createOptionSignal<z.output<S>>(None);
  const [get, persist] = persistedOption(signal, key);
  const stored = get();
  if (stored.isSome()) {
    const checked = schema.safeParse(stored.value);
    if (checked.success) signal[1](() => Some(checked.data));
    else {
      console.warn(`Ignoring the stored "${key}": ${checked.error.message}`);
      signal[1](() => None);
    }
  } else if (readable(key) !== null) {
    console.warn(`Ignoring the stored "${key}": it is not JSON`);
  }
  return [get, persist];
}

function readable(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}
