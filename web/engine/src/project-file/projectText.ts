import type { Core } from "../package/core";
import { deserializeProject } from "./read";
import { serializedProjectSchema, type SerializedProject } from "./records";

/** Checks a parsed file or autosave against the project record, in one pass; throws on a mismatch. */
export function parseSerializedProject(json: unknown): SerializedProject {
  return serializedProjectSchema.parse(json);
}

/**
 * Loads a project file's text into the core. Nothing is built unless the whole text is a valid
 * project, and on any failure the current project stays.
 */
export async function loadProjectText(core: Core, text: string): Promise<void> {
  const record = parseSerializedProject(JSON.parse(text));
  await core.load((c) => deserializeProject(c, record));
}
