import { pageStore, storeProject, type KeyValueStore } from "@kestrolune/engine";
import toast from "solid-toast";

/** Stores the autosaved project text; answers whether it was stored. */
export type ProjectAutosave = (text: string) => boolean;

function describe(error: unknown): string {
  return error instanceof Error ? `${error.name}: ${error.message}` : String(error);
}

/**
 * The autosave: the project stored as storage allows (a project storage refuses leaves none
 * stored at all). The user is told once, and again only after a later write has succeeded.
 */
export function createProjectAutosave(store: KeyValueStore, report: (message: string) => void): ProjectAutosave {
  let failing = false;
  return (text) => {
    const stored = storeProject(text, store);
    if (stored.ok) {
      failing = false;
      return true;
    }
    if (!failing) {
      failing = true;
      report(`The project could not be kept in the app's storage (${describe(stored.error)}). Save it to a file to keep your changes.`);
    }
    return false;
  };
}

/** The page's autosave over its local storage, shared by the editor and the open command. */
export const autosaveProject: ProjectAutosave = createProjectAutosave(
  pageStore,
  (message) => void toast.error(message, { duration: 15000 }),
);
