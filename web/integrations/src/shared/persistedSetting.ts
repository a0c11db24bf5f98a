// One stored setting as a `persistedOption`, checked at the boundary: stored text that is not JSON
// or does not fit the schema loads None, stays in storage untouched, and is reported on the
// console by its key only (some settings are secrets).
import { createOptionSignal, None, persistedOption, type Option } from "@kestrolune/engine";
import { createSignal, type Accessor } from "solid-js";
import type { z } from "zod";

export type SettingSetter<T> = (update: Option<T> | ((previous: Option<T>) => Option<T>)) => Option<T>;

export interface PersistedSettingOptions {
  /**
   * Notify on every write, also of an equal value: a setting whose effect opens a connection is
   * written again to reconnect.
   */
  notifyEqual?: boolean;
}

function storedText(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function fits<T>(text: string, schema: z.ZodType<T>): boolean {
  try {
    return schema.safeParse(JSON.parse(text)).success;
  } catch {
    return false;
  }
}

export function persistedSetting<T>(key: string, schema: z.ZodType<T>, options: PersistedSettingOptions = {}): [Accessor<Option<T>>, SettingSetter<T>] {
  const signal = options.notifyEqual ? createSignal<Option<T>>(None, { equals: false }) : createOptionSignal<T>(None);
  const text = storedText(key);
  const usable = text === null || text === "" || fits(text, schema);
  const [get, set] = persistedOption(signal, key);
  if (!usable) {
    console.warn(`Ignoring the stored "${key}": it is not the setting's JSON`);
    // Straight to the signal: the stored text is left as it is.
    signal[1](None);
  }
  return [get, set];
}
