import type { Core } from "@kestrolune/engine";
import { storeProject } from "./projectPersistence";
import type { KeyValueStore } from "./storage";

export interface Autosave {
  /** Asks for the project to be stored; calls within the interval after a write coalesce. */
  save(): void;
  dispose(): void;
}

/**
 * Keeps "project" current. The first request writes at once; requests during the following
 * interval are gathered into one write at its end, so the last edit is never left unsaved.
 * Nothing is written while the project's `disableSave` is set.
 */
export function createAutosave(core: Core, store: KeyValueStore, intervalMs = 500): Autosave {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let pending = false;
  const write = () => {
    if (!core.project.disableSave) storeProject(core, store);
  };
  const openWindow = () => {
    timer = setTimeout(() => {
      timer = undefined;
      if (pending) {
        pending = false;
        write();
        openWindow();
      }
    }, intervalMs);
  };
  return {
    save() {
      if (timer !== undefined) {
        pending = true;
        return;
      }
      write();
      openWindow();
    },
    dispose() {
      if (timer !== undefined) clearTimeout(timer);
      if (pending) write();
      timer = undefined;
      pending = false;
    },
  };
}
