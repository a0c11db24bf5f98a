import type { Core } from "../package/core";
import { deserializeProject } from "./read";
import type { ReadNotes } from "./readNotes";
import { serializedProjectSchema, type SerializedProject } from "./records";

/** Checks a parsed file or autosave against the project record, in one pass; throws on a mismatch. */
export function parseSerializedProject(json: unknown): SerializedProject {
  return serializedProjectSchema.parse(json);
}

/**
 * Loads a project file's text into the core. Nothing is built unless the whole text is a valid
 * project, and on any failure the current project stays. Answers what the reader had to change.
 */
export async function loadProjectText(core: Core, text: string): Promise<ReadNotes> {
  const record = parseSerializedProject(JSON.parse(text));
  const notes: ReadNotes = [];
  await core.load((c) => deserializeProject(c, record, notes));
  return notes;
}
