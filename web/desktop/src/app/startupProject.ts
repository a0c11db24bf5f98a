import {
  deserializeProject,
  findStoredText,
  serializeProject,
  storeProject,
  parseSerializedProject,
  projectKey,
  readText,
  removeStored,
  writeText,
  type Core,
  type KeyValueStore,
  type ReadNotes,
} from "@kestrolune/engine";
import { currentProjectUrlKey, unreadableProjectKeyPrefix } from "./storage";

/** The mark set when the stored project's text is handed to the load. */
export const projectLoadMark = "kestrolune:project-load";

export type StartupOutcome =
  /** Nothing stored: a new project, and no remembered path. */
  | { kind: "none" }
  /** `notes`: what the reader had to change to open it (types naming a deleted struct, nodes cut down). */
  | { kind: "loaded"; notes: ReadNotes }
  /** The stored text was copied to `key`; the core holds an empty project. */
  | { kind: "rescued"; key: string; error: unknown }
  /** The stored text could not even be copied: saving stays off so the autosave is not lost. */
  | { kind: "unrescuable"; error: unknown };

/**
 * Loads the autosaved project. A stored project that cannot be read or built is never left to be
 * overwritten by the next autosave: its text goes to a key of its own first (once: a text already
 * set aside keeps its key), and the remembered file path is forgotten so a plain save cannot
 * write the empty project over that file. The empty project is then stored in its place, so the
 * next start is a clean one.
 */
export async function loadStoredProject(core: Core, store: KeyValueStore, now: () => Date = () => new Date()): Promise<StartupOutcome> {
  const text = readText(projectKey, store);
  if (text === null) {
    // A remembered path without its project (one too large to store) would let a plain save
    // write the empty project over that file.
    removeStored(currentProjectUrlKey, store);
    return { kind: "none" };
  }
  // Benchmarks time the editor's opening from here (a User Timing mark costs nothing otherwise).
  performance.mark(projectLoadMark);
  try {
    const record = parseSerializedProject(JSON.parse(text));
    const notes: ReadNotes = [];
    await core.load((c) => deserializeProject(c, record, notes));
    // A project the reader had to change (a node cut down to the pins a node may have) is
    // stored as it now is, so the next start opens it without changing it again.
    if (notes.length > 0) storeProject(JSON.stringify(serializeProject(core.project)), store);
    return { kind: "loaded", notes };
  } catch (error) {
    let key = findStoredText(unreadableProjectKeyPrefix, text, store);
    if (key === undefined) {
      key = unreadableProjectKeyPrefix + now().toISOString();
      const copied = writeText(key, text, store);
      if (!copied.ok) {
        core.project.disableSave = true;
        return { kind: "unrescuable", error: copied.error };
      }
    }
    removeStored(currentProjectUrlKey, store);
    storeProject(JSON.stringify(serializeProject(core.project)), store);
    return { kind: "rescued", key, error };
  }
}
