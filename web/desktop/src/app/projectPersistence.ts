import { createSignal, type Accessor } from "solid-js";
import {
  deserializeProject,
  parseSerializedProject,
  serializeProject,
  type Core,
  type KeyValueStore,
  type ReadNotes,
} from "@kestrolune/engine";
import { projectFileMessage, projectFileTitle, projectReadNotesMessage } from "./projectFileMessage";
import { projectNameFromPath } from "./projectName";
import { createProjectAutosave, type ProjectAutosave } from "../editor/projectAutosave";
import { readCurrentProjectUrl, writeCurrentProjectUrl } from "./storage";

const jsonFilter = { name: "JSON", extensions: ["json"] };
export const defaultProjectFileName = "kestrolune-project.json";

/** The shell services saving and opening need; the application hands in the real dialogs and files. */
export interface PersistenceShell {
  saveDialog(options: { defaultPath: string; filters: { name: string; extensions: string[] }[] }): Promise<string | null>;
  openDialog(options: { filters: { name: string; extensions: string[] }[]; multiple: false }): Promise<string | string[] | null>;
  askDialog(message: string): Promise<boolean>;
  readTextFile(path: string): Promise<string>;
  writeFile(path: string, text: string): Promise<void>;
}

export interface Notifier {
  error(message: string): void;
  warn(message: string): void;
}

export type SaveOutcome = "saved" | "cancelled" | "failed";

export interface ProjectPersistence {
  saveProject(saveAs?: boolean): Promise<SaveOutcome>;
  loadProject(): Promise<void>;
  readonly url: Accessor<string | null>;
  /** Drops the remembered path, so the next plain save asks for one. */
  forgetUrl(): void;
}

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function createProjectPersistence(args: {
  core: Core;
  store: KeyValueStore;
  shell: PersistenceShell;
  notify: Notifier;
  /** The autosave writer the editor uses too, so a failing store is reported once. */
  autosave?: ProjectAutosave;
}): ProjectPersistence {
  const { core, store, shell, notify } = args;
  const autosave = args.autosave ?? createProjectAutosave(store, notify.error);
  const [url, setUrl] = createSignal<string | null>(readCurrentProjectUrl(store));
  // The path a plain save writes to is the one in memory; a stored path that cannot be
  // updated is removed, never left naming another project's file.
  const remember = (path: string) => {
    setUrl(path);
    if (!writeCurrentProjectUrl(store, path).ok) writeCurrentProjectUrl(store, null);
  };

  async function saveProject(saveAs = false): Promise<SaveOutcome> {
    let path = saveAs ? null : url();
    if (path === null) {
      path = await shell.saveDialog({ defaultPath: defaultProjectFileName, filters: [jsonFilter] });
      if (path === null) return "cancelled";
    }
    // The file carries the name the path suggests, but the project takes it (and the path is
    // remembered) only once the file is written, so a failed save leaves both as they were.
    const name = projectNameFromPath(path);
    const record = serializeProject(core.project);
    if (name !== null) record.name = name;
    try {
      await shell.writeFile(path, JSON.stringify(record, null, 4));
    } catch (error) {
      notify.error(`Failed to save the project: ${describe(error)}`);
      return "failed";
    }
    if (name !== null) core.project.name = name;
    remember(path);
    return "saved";
  }

  async function loadProject(): Promise<void> {
    if (await shell.askDialog("Would you like to save this project?")) {
      // Opening over a project whose save just failed would lose it.
      if ((await saveProject(false)) === "failed") return;
    }
    const chosen = await shell.openDialog({ filters: [jsonFilter], multiple: false });
    if (typeof chosen !== "string") return;
    let record;
    try {
      record = parseSerializedProject(JSON.parse(await shell.readTextFile(chosen)));
    } catch (error) {
      notify.error(projectFileMessage(chosen, error));
      return;
    }
    const notes: ReadNotes = [];
    try {
      await core.load((c) => deserializeProject(c, record, notes));
    } catch (error) {
      notify.error(`Could not load the project: ${describe(error)}`);
      return;
    }
    if (notes.length > 0) notify.warn(projectReadNotesMessage(projectFileTitle(chosen), notes));
    // The opened project becomes the autosave at once: otherwise a restart would bring back the
    // previous autosave under the opened file's path, and a plain save would overwrite the file.
    // A project too large to store leaves no autosave at all; the open still completes.
    if (!core.project.disableSave) autosave(JSON.stringify(serializeProject(core.project)));
    remember(chosen);
  }

  const forgetUrl = () => {
    writeCurrentProjectUrl(store, null);
    setUrl(null);
  };

  return { saveProject, loadProject, url, forgetUrl };
}
