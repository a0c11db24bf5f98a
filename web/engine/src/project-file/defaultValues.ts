import type { DataInput } from "../io/pins";
import { deserializeValue, serializeValue } from "../types/values";

// A default made by picking an enum variant, or any other non-primitive default, holds live
// values (maps, `Option`s) that plain JSON would corrupt, so defaults go through the value
// encoding of the input's type. A default must never fail a save or a load: whatever cannot be
// converted (an unresolved wildcard, a value that does not fit its type) stays as held.

/** The JSON form of an input's default value. */
export function writeDefaultValue(input: DataInput): unknown {
  const held = input.defaultValue;
  if (held === null || held === undefined) return null;
  if (input.type.hasUnconnectedWildcard()) return held;
  try {
    return serializeValue(held, input.type, { missingField: "default" }) ?? held;
  } catch {
    return held;
  }
}

/** The live default value for an input from its JSON form. */
export function readDefaultValue(stored: unknown, input: DataInput): unknown {
  if (stored === null || stored === undefined) return null;
  if (input.type.hasUnconnectedWildcard()) return stored;
  try {
    return deserializeValue(stored, input.type, { missingField: "default" });
  } catch {
    return stored;
  }
}
