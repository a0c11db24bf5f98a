import { ReactiveMap } from "@solid-primitives/map";
import { EnumType } from "../../types/enum";
import { defineEnum } from "../../types/enumDefinition";
import { types } from "../../types/constructors";

/**
 * The enum graphs carry JSON documents in. Two variants refer to the enum itself, so the
 * variants are built on first use.
 */
export const JSONEnum = defineEnum("JSON", (b) =>
  b.lazy(() => [
    b.variant("Null"),
    b.variant("Bool", { value: types.bool }),
    b.variant("Number", { value: types.float }),
    b.variant("String", { value: types.string }),
    b.variant("List", { value: types.list(jsonType()) }),
    b.variant("Map", { value: types.map(jsonType()) }),
  ]),
);

/** A new type object for the `JSON` enum. */
export function jsonType(): EnumType {
  return types.enum(JSONEnum);
}

export type JSONValue =
  | { variant: "Null" }
  | { variant: "Bool"; data: { value: boolean } }
  | { variant: "Number"; data: { value: number } }
  | { variant: "String"; data: { value: string } }
  | { variant: "List"; data: { value: JSONValue[] } }
  | { variant: "Map"; data: { value: Map<string, JSONValue> } };

/** Builders for `JSON` values. */
export const json = {
  null: (): JSONValue => ({ variant: "Null" }),
  bool: (value: boolean): JSONValue => ({ variant: "Bool", data: { value } }),
  number: (value: number): JSONValue => ({ variant: "Number", data: { value } }),
  string: (value: string): JSONValue => ({ variant: "String", data: { value } }),
  list: (value: JSONValue[]): JSONValue => ({ variant: "List", data: { value } }),
  map: (value: Map<string, JSONValue>): JSONValue => ({ variant: "Map", data: { value } }),
};

/** A map of `JSON` values in the form graph map values take. */
export function newJsonMap(entries?: Iterable<[string, JSONValue]>): ReactiveMap<string, JSONValue> {
  return new ReactiveMap<string, JSONValue>(entries ? [...entries] : undefined);
}
