import { firstIssue } from "@kestrolune/engine";
import { z } from "zod";

/** The file's name as the user knows it: the last part of its path. */
function fileName(path: string): string {
  return path.split(/[\\/]/).pop() || path;
}

/**
 * One sentence about a project file that could not be opened, never a parser's or validator's
 * dump: a file that is not JSON says so, a record that fails the check names its first bad field
 * and what is wrong there, and a file that could not be read says why.
 */
export function projectFileMessage(path: string, error: unknown): string {
  const opening = `Could not open the project file "${fileName(path)}"`;
  if (error instanceof SyntaxError) return `${opening}: it is not JSON.`;
  if (error instanceof z.ZodError) {
    const { path: field, problem } = firstIssue(error);
    return field === "" ? `${opening}: it does not hold a project (${problem}).` : `${opening}: the field ${field} is wrong (${problem}).`;
  }
  const reason = (error instanceof Error ? error.message : String(error)).replace(/\s+/g, " ").trim();
  return `${opening}: ${reason}`;
}

/** How many of a reader's notes a notice lists before it only counts the rest. */
const listedNotes = 3;

/**
 * The notice for a project that opened only after the reader changed something in it (a type
 * naming a deleted struct read as another type): what it changed, the first few in full.
 */
export function projectReadNotesMessage(what: string, notes: readonly string[]): string {
  const listed = notes.slice(0, listedNotes).join(" ");
  const more = notes.length > listedNotes ? ` (${notes.length - listedNotes} more like this.)` : "";
  return `${what} was opened with changes: ${listed}${more}`;
}

/** How the opening notice names a project file. */
export function projectFileTitle(path: string): string {
  return `The project file "${fileName(path)}"`;
}
