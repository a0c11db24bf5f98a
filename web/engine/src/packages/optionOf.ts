import { None, Option, Some } from "../option/option";

/**
 * Some of a value read from a list or map. An `Option` cannot hold null, undefined or an empty
 * option, so such an item reads as None instead of failing the run.
 */
export function optionOf<T>(value: T | null | undefined): Option<T> {
  if (value === null || value === undefined) return None;
  if (value instanceof Option && value.isNone()) return None;
  return Some(value);
}
