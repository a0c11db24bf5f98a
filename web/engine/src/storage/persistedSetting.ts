// A setting kept as an Option in local storage: Some is stored as the JSON of its value, None
// removes the key. Stored text is read once, at creation, through the setting's schema.
import { createSignal, type Accessor, type Setter } from "solid-js";
import type { z } from "zod";
import { None, Some, type Option } from "../option/option";
import { createOptionSignal } from "../option/reactive";
import { pageStore, readStoredRecord, storeSetting, type KeyValueStore } from "./localStore";

type OptionUpdate<T> = Option<T> | ((previous: Option<T>) => Option<T>);

/**
 * Keeps `signal` in storage under `key`. A stored value that is not JSON or does not fit the
 * schema leaves the signal's initial value, stays in storage and is warned about. Storage is only
 * written through the returned setter; a write storage refuses is reported on the console and
 * the value lives on for this session.
 */
export function persistedOption<S extends z.ZodType>(
  signal: [Accessor<Option<z.output<S>>>, Setter<Option<z.output<S>>>],
  key: string,
  schema: S,
  store: KeyValueStore = pageStore,
): [Accessor<Option<z.output<S>>>, (update: OptionUpdate<z.output<S>>) => Option<z.output<S>>] {
  type T = z.output<S>;
  const [get, set] = signal;
  const stored = readStoredRecord(key, schema.optional(), () => undefined, store);
  // JSON null is no value: Some refuses it.
  if (stored !== undefined && stored !== null) set(() => Some(stored as T));
  const persist = (update: OptionUpdate<T>): Option<T> => {
    if (typeof update === "function") set(update);
    else set(() => update);
    const next = get();
    storeSetting(key, next.isSome() ? next.value : undefined, store);
    return next;
  };
  return [get, persist];
}

export type SettingSetter<T> = (value: Option<T>) => Option<T>;

export interface PersistedSettingOptions {
  /**
   * Notify on every write, also of an equal value: a setting whose effect opens a connection is
   * written again to reconnect.
   */
  notifyEqual?: boolean;
}

/** A package's stored setting, None until set or read from storage. */
export function persistedSetting<S extends z.ZodType>(
  key: string,
  schema: S,
  options: PersistedSettingOptions = {},
): [Accessor<Option<z.output<S>>>, SettingSetter<z.output<S>>] {
  const signal = options.notifyEqual ? createSignal<Option<z.output<S>>>(None, { equals: false }) : createOptionSignal<z.output<S>>(None);
  return persistedOption(signal, key, schema);
}
