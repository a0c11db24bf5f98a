import type { Entry } from "@kestrolune/bridge";

export type EntryKind = "File" | "Dir";

/** The bare names of the entries of one kind, in the listing's order; empty names are dropped. */
export function namesOfKind(entries: readonly Entry[], kind: EntryKind): string[] {
  const names: string[] = [];
  for (const entry of entries) {
    const name = kind in entry ? (entry as Record<EntryKind, string>)[kind] : "";
    if (name !== "") names.push(name);
  }
  return names;
}
