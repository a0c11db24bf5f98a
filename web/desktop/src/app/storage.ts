import { readStoredJson, removeStored, writeJson, type KeyValueStore, type WriteResult } from "@kestrolune/engine";
import { z } from "zod";

export const currentProjectUrlKey = "currentProjectUrl";
export const unreadableProjectKeyPrefix = "project-unreadable-";

/** The remembered project file path, or null when none is stored or the stored text is not a path. */
export function readCurrentProjectUrl(store: KeyValueStore): string | null {
  const read = readStoredJson(currentProjectUrlKey, z.string(), store);
  return read.kind === "read" ? read.value : null;
}

export function writeCurrentProjectUrl(store: KeyValueStore, url: string | null): WriteResult {
  return url === null ? removeStored(currentProjectUrlKey, store) : writeJson(currentProjectUrlKey, url, store);
}
