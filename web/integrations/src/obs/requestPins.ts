// Pin declarations of request nodes: an id (the protocol's field name), a type, an optional
// conversion between the pin's value and what OBS sends or takes, and an optional suggestion
// fetcher. Display names follow the field name unless a declaration gives one.
import { json, jsonToJs, jsonType, jsToJson, Maybe, types, type BaseType, type JSONValue } from "@kestrolune/engine";
import type { SuggestionTag } from "./suggestions";

export interface PinDefinition {
  id: string;
  name?: string;
  type: () => BaseType;
  /** For an input: its value to what OBS takes. For an output: OBS's field to its value. */
  convert?: (value: unknown) => unknown;
  suggest?: SuggestionTag;
}

type Extra = SuggestionTag | Partial<Omit<PinDefinition, "id" | "type">>;

function pin(id: string, type: () => BaseType, extra?: Extra): PinDefinition {
  return typeof extra === "string" ? { id, type, suggest: extra } : { id, type, ...extra };
}

/** "sceneItemEnabled" gives "Scene Item Enabled". */
export function displayName(id: string): string {
  return id
    .split(/(?=[A-Z])/)
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1))
    .join(" ");
}

export const str = (id: string, extra?: Extra) => pin(id, () => types.string, extra);
export const int = (id: string, extra?: Extra) => pin(id, () => types.int, extra);
export const float = (id: string, extra?: Extra) => pin(id, () => types.float, extra);
export const bool = (id: string, extra?: Extra) => pin(id, () => types.bool, extra);
export const strs = (id: string, extra?: Extra) => pin(id, () => types.list(types.string), extra);
export const typed = (id: string, type: () => BaseType, convert?: (value: unknown) => unknown, extra?: Exclude<Extra, SuggestionTag>) =>
  pin(id, type, { convert, ...extra });

/** An object OBS sends, as a JSON value; a missing field fails the run. */
export function jsonValue(value: unknown): JSONValue {
  return Maybe(jsToJson(value)).unwrap();
}
export const jsonOut = (id: string, extra?: Extra) =>
  pin(id, jsonType, { convert: jsonValue, ...(typeof extra === "string" ? { suggest: extra } : extra) });

/** An object sent to OBS, typed on the node as a map of JSON values. */
export function plainObject(value: unknown): unknown {
  return jsonToJs(json.map(value as Map<string, JSONValue>));
}
export const jsonIn = (id: string, extra?: Extra) =>
  pin(id, () => types.map(jsonType()), { convert: plainObject, ...(typeof extra === "string" ? { suggest: extra } : extra) });
