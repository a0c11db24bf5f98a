// The page's local storage, read and written in one place: reads never throw, reads of records
// go through a zod schema, and writes answer whether they were kept, so every caller decides what
// a full or unavailable storage means for it.
import type { z } from "zod";
import { firstIssue } from "../util/zodIssue";

/** The part of local storage the page uses; tests hand in a map-backed one. */
export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  /** Every stored key; a store that cannot list its keys lists none. */
  keys?(): string[];
}

export type WriteResult = { ok: true } | { ok: false; error: unknown };

function localStorageOrNone(): Storage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    // A page denied its storage throws on the mere access.
    return undefined;
  }
}

/**
 * The page's own local storage, looked up on every call. Where there is none (the engine under
 * Node), reads find nothing and writes keep nothing.
 */
export const pageStore: KeyValueStore = {
  getItem: (key) => localStorageOrNone()?.getItem(key) ?? null,
  setItem: (key, value) => localStorageOrNone()?.setItem(key, value),
  removeItem: (key) => localStorageOrNone()?.removeItem(key),
  keys: () => {
    const storage = localStorageOrNone();
    if (storage === undefined) return [];
    const keys: string[] = [];
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i);
      if (key !== null) keys.push(key);
    }
    return keys;
  },
};

/** The stored text, or null when there is none or storage cannot be read. */
export function readText(key: string, store: KeyValueStore = pageStore): string | null {
  try {
    return store.getItem(key);
  } catch {
    return null;
  }
}

/** The first key starting with `prefix` that holds exactly `text`, if the store can list its keys. */
export function findStoredText(prefix: string, text: string, store: KeyValueStore = pageStore): string | undefined {
  let keys: string[];
  try {
    keys = store.keys?.() ?? [];
  } catch {
    return undefined;
  }
  return keys.find((key) => key.startsWith(prefix) && readText(key, store) === text);
}

export function writeText(key: string, text: string, store: KeyValueStore = pageStore): WriteResult {
  try {
    store.setItem(key, text);
    return { ok: true };
  } catch (error) {
    return { ok: false, error };
  }
}

export function writeJson(key: string, value: unknown, store: KeyValueStore = pageStore): WriteResult {
  return writeText(key, JSON.stringify(value), store);
}

export function removeStored(key: string, store: KeyValueStore = pageStore): WriteResult {
  try {
    store.removeItem(key);
    return { ok: true };
  } catch (error) {
    return { ok: false, error };
  }
}

/**
 * Keeps a setting the user just changed; undefined removes it. A write storage refuses is
 * reported on the console, and the setting lives on for this session only.
 */
export function storeSetting(key: string, value: unknown, store: KeyValueStore = pageStore): WriteResult {
  const written = value === undefined ? removeStored(key, store) : writeJson(key, value, store);
  if (!written.ok) console.error(`Could not store "${key}"`, written.error);
  return written;
}

export type StoredRead<T> =
  | { kind: "missing" }
  | { kind: "read"; value: T }
  /** The text is there but is not JSON or does not fit; `reason` says which, in one line. */
  | { kind: "unfit"; reason: string };

/** The JSON record under `key` checked against `schema`. */
export function readStoredJson<S extends z.ZodType>(key: string, schema: S, store: KeyValueStore = pageStore): StoredRead<z.output<S>> {
  const text = readText(key, store);
  if (text === null) return { kind: "missing" };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { kind: "unfit", reason: "it is not JSON" };
  }
  const checked = schema.safeParse(parsed);
  if (checked.success) return { kind: "read", value: checked.data };
  const { path, problem } = firstIssue(checked.error);
  return { kind: "unfit", reason: path === "" ? problem : `${path}: ${problem}` };
}

/**
 * A stored setting read at start-up. Stored text that does not parse or fit gives the fallback,
 * stays in storage untouched and is warned about, so what a package finds in storage never keeps
 * it from starting. The warning names the key and the first bad field, never the stored text.
 */
export function readStoredRecord<S extends z.ZodType>(
  key: string,
  schema: S,
  fallback: () => z.output<S>,
  store: KeyValueStore = pageStore,
): z.output<S> {
  const read = readStoredJson(key, schema, store);
  if (read.kind === "read") return read.value;
  if (read.kind === "unfit") console.warn(`Ignoring the stored "${key}": ${read.reason}`);
  return fallback();
}

/** The key of the autosaved project. */
export const projectKey = "project";

/**
 * The one writer of the autosaved project. When storage refuses the text (a project over the
 * local-storage quota), the older project is removed rather than left behind, since a restart
 * would bring it back under the path of the file last opened or saved.
 */
export function storeProject(text: string, store: KeyValueStore = pageStore): WriteResult {
  const written = writeText(projectKey, text, store);
  if (!written.ok) removeStored(projectKey, store);
  return written;
}
