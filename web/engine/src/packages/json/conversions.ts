import { ReactiveMap } from "@solid-primitives/map";
import type { Option } from "../../option/option";
import type { BaseType } from "../../types/base";
import { EnumType } from "../../types/enum";
import type { EnumValue } from "../../types/enumDefinition";
import { defineMember } from "../../types/json";
import { ListType } from "../../types/list";
import { MapType } from "../../types/map";
import { OptionType } from "../../types/option";
import { BoolType, FloatType, IntType, StringType } from "../../types/primitive";
import { StructType } from "../../types/struct";
import { WildcardType } from "../../wildcard/wildcardType";
import { JSONEnum, json, newJsonMap, type JSONValue } from "./jsonEnum";

/** A value as the page's JSON parser makes it and its JSON writer takes it. */
export type PlainValue = null | boolean | number | string | PlainValue[] | { [key: string]: PlainValue };

/** Converts a typed graph value to a `JSON` value by its type. */
export function typedToJson(type: BaseType, value: unknown): JSONValue {
  if (type instanceof WildcardType) {
    const resolved = type.wildcard.value();
    if (resolved.isNone()) throw new Error("Wildcard value not found!");
    return typedToJson(resolved.value, value);
  }
  if (type instanceof EnumType && type.inner === JSONEnum) return value as JSONValue;
  if (type instanceof OptionType) {
    const option = value as Option<unknown>;
    return option.isSome() ? typedToJson(type.inner, option.value) : json.null();
  }
  if (type instanceof IntType || type instanceof FloatType) return json.number(value as number);
  if (type instanceof StringType) return json.string(value as string);
  if (type instanceof BoolType) return json.bool(value as boolean);
  if (type instanceof ListType) return json.list((value as unknown[]).map((item) => typedToJson(type.item, item)));
  if (type instanceof MapType) {
    const converted = newJsonMap();
    for (const [key, item] of value as Map<string, unknown>) converted.set(key, typedToJson(type.value, item));
    return json.map(converted);
  }
  if (type instanceof EnumType) return enumToJson(type, value as EnumValue);
  if (type instanceof StructType) {
    const fields = type.struct.fields;
    const converted = newJsonMap();
    for (const [id, member] of Object.entries(value as Record<string, unknown>)) {
      if (!Object.hasOwn(fields, id)) throw new Error(`Struct ${type.struct.name} has no field ${id}`);
      converted.set(id, typedToJson(fields[id]!.type, member));
    }
    return json.map(converted);
  }
  throw new Error(`Type ${type.toString()} has no JSON form`);
}

function enumToJson(type: EnumType, value: EnumValue): JSONValue {
  const converted = newJsonMap([["variant", json.string(value.variant)]]);
  if (value.data !== undefined && value.data !== null) {
    const variant = type.inner.findVariant(value.variant);
    if (variant === undefined) throw new Error(`Variant ${value.variant} not found in enum ${type.inner.name}`);
    const dataTypes = variant.data ?? {};
    const data = newJsonMap();
    for (const [key, member] of Object.entries(value.data)) {
      if (!Object.hasOwn(dataTypes, key)) throw new Error(`Variant ${variant.name} has no data member ${key}`);
      data.set(key, typedToJson(dataTypes[key]!, member));
    }
    converted.set("data", json.map(data));
  }
  return json.map(converted);
}

/**
 * Converts a plain value; nothing for a value without a JSON form. As the JSON writer does,
 * such an item of an array becomes null and such a member of a record is left out.
 */
export function jsToJson(value: unknown): JSONValue | undefined {
  if (Array.isArray(value)) return json.list(value.map((item) => jsToJson(item) ?? json.null()));
  if (value === null) return json.null();
  switch (typeof value) {
    case "number":
      return json.number(value);
    case "string":
      return json.string(value);
    case "boolean":
      return json.bool(value);
    case "object": {
      // Own members only: keys such as "__proto__" are ordinary keys here.
      const converted = newJsonMap();
      for (const key of Object.keys(value)) {
        const member = jsToJson((value as Record<string, unknown>)[key]);
        if (member !== undefined) converted.set(key, member);
      }
      return json.map(converted);
    }
    default:
      return undefined;
  }
}

/**
 * Converts a `JSON` value to a plain value. A map target type makes objects maps (with the
 * map's value type as the target of each value); every other object becomes a record.
 */
export function jsonToJs(value: JSONValue, target?: BaseType): unknown {
  switch (value.variant) {
    case "Null":
      return null;
    case "Bool":
    case "Number":
    case "String":
      return value.data.value;
    case "List":
      return value.data.value.map((item) => jsonToJs(item));
    case "Map": {
      if (target instanceof MapType) {
        const converted = new ReactiveMap<string, unknown>();
        for (const [key, item] of value.data.value) converted.set(key, jsonToJs(item, target.value));
        return converted;
      }
      // Defined, not assigned, so a "__proto__" key stays an own member; index-like keys
      // come first by the record rule.
      const record: Record<string, unknown> = {};
      for (const [key, item] of value.data.value) defineMember(record, key, jsonToJs(item));
      return record;
    }
  }
}
