import type { Project } from "../model/project";
import type { BaseType } from "../types/base";
import { types } from "../types/constructors";
import { deserializeType } from "../types/deserializeType";
import type { DefinitionRef } from "../types/typeRef";

/**
 * What a reader had to change to open a file, one sentence each, for the notice shown when the
 * file opens. A reader given none changes nothing: what it would have changed fails the read.
 */
export type ReadNotes = string[];

/** What a reference to a custom struct the file no longer holds reads as. */
const standInType: BaseType = types.string;

function structName(reference: DefinitionRef): string {
  return reference.variant === "custom" && reference.name === undefined ? `struct ${reference.id}` : `"${reference.name}"`;
}

/**
 * Reads a stored type of the project. Given notes, a custom struct that was deleted while
 * something still used it reads as String, so the file opens; the first such struct is named in
 * a note about `user`, whose value (if it holds one) the caller starts again from the new type's
 * default. A package struct or enum that is not registered still fails the read.
 */
export function readProjectType(
  project: Project,
  stored: unknown,
  notes: ReadNotes | undefined,
  user: { describe: () => string; holdsValue?: boolean },
): { type: BaseType; replaced: boolean } {
  let missing: DefinitionRef | undefined;
  const type = deserializeType(
    stored,
    (kind, reference) => project.getType(kind, reference),
    (reference) => {
      if (reference.variant !== "custom" || notes === undefined) return undefined;
      missing ??= reference;
      return standInType;
    },
  );
  if (missing !== undefined) {
    const value = user.holdsValue ? ", and its value starts again from that type's default" : "";
    notes!.push(`${user.describe()} used the deleted struct ${structName(missing)}; it is now of type ${type.toString()}${value}.`);
  }
  return { type, replaced: missing !== undefined };
}
