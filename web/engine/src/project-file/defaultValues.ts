import type { DataInput } from "../io/pins";
import type { JsonValue } from "../types/json";
import { deserializeValue, serializeValue, writeByShape } from "../types/values";

// A default made by picking an enum variant, or any other non-primitive default, holds live
// values (maps, `Option`s) that plain JSON would corrupt, so defaults go through the value
// encoding of the input's type, as far as the type is known: an Option<W> whose wildcard is not
// resolved yet is still an option. A default must never fail a save or a load: what does not fit
// its type is written by its own shape and read back as stored.

/** The JSON form of an input's default value. */
export function writeDefaultValue(input: DataInput): JsonValue {
  const held = input.defaultValue;
  if (held === null || held === undefined) return null;
  try {
    const written = serializeValue(held, input.type, { missingField: "default", unresolved: "shape" });
    if (written !== undefined) return written;
  } catch {
    // Written by its shape below.
  }
  return writeByShape(held);
}

/** The live default value for an input from its JSON form. */
export function readDefaultValue(stored: unknown, input: DataInput): unknown {
  // Null leaves the type's own default (None for an option).
  if (stored === null || stored === undefined) return null;
  try {
    return deserializeValue(stored, input.type, { missingField: "default" });
  } catch {
    return stored;
  }
}
