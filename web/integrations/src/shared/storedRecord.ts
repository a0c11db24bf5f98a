// A package's settings record in local storage, checked at the boundary: stored text that does
// not parse or fit gives the default and stays in storage untouched, so a package is never
// kept from starting by what it finds there.
import type { z } from "zod";

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

export function readStoredRecord<S extends z.ZodType>(key: string, schema: S, fallback: () => z.output<S>): z.output<S> {
  const text = storage()?.getItem(key);
  if (text === null || text === undefined) return fallback();
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    console.warn(`Ignoring the stored "${key}": it is not JSON`);
    return fallback();
  }
  const checked = schema.safeParse(parsed);
  if (!checked.success) {
    console.warn(`Ignoring the stored "${key}": ${checked.error.message}`);
    return fallback();
  }
  return checked.data;
}

export function writeStoredRecord(key: string, value: unknown): void {
  storage()?.setItem(key, JSON.stringify(value));
}
