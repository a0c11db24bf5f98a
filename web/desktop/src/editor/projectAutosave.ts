import toast from "solid-toast";
import { PROJECT_KEY } from "./storedView";

export interface AutosaveStore {
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

/** Stores the autosaved project text; answers whether it was stored. */
export type ProjectAutosave = (text: string) => boolean;

function describe(error: unknown): string {
  return error instanceof Error ? `${error.name}: ${error.message}` : String(error);
}

/**
 * The one writer of the autosaved project. When storage refuses the text (a project over the
 * local-storage quota), "project" is removed rather than left holding an older project, which a
 * restart would bring back under the remembered file's path. The user is told once, and again
 * only after a later write has succeeded.
 */
export function createProjectAutosave(store: AutosaveStore, report: (message: string) => void): ProjectAutosave {
  let failing = false;
  return (text) => {
    try {
      store.setItem(PROJECT_KEY, text);
      failing = false;
      return true;
    } catch (error) {
      store.removeItem(PROJECT_KEY);
      if (!failing) {
        failing = true;
        report(`The project could not be kept in the app's storage (${describe(error)}). Save it to a file to keep your changes.`);
      }
      return false;
    }
  };
}

/** The page's autosave over its local storage, shared by the editor and the open command. */
export const autosaveProject: ProjectAutosave = createProjectAutosave(
  { setItem: (key, value) => localStorage.setItem(key, value), removeItem: (key) => localStorage.removeItem(key) },
  (message) => void toast.error(message, { duration: 15000 }),
);
