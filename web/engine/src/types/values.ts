import { ReactiveMap } from "@solid-primitives/map";
import { None, Option, Some } from "../option/option";
import { WildcardType } from "../wildcard/wildcardType";
import type { BaseType } from "./base";
import { EnumType } from "./enum";
import type { EnumVariant } from "./enumDefinition";
import { defineMember, isRecord, type JsonValue } from "./json";
import { ListType } from "./list";
import { MapType } from "./map";
import { OptionType } from "./option";
import { PrimitiveType } from "./primitive";
import { StructType } from "./struct";
import type { StructFields } from "./structDefinition";

/** A value whose shape does not fit its type, or an enum value the enum cannot hold. */
export class ValueShapeError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ValueShapeError";
  }
}

function resolve(type: BaseType): BaseType | undefined {
  if (type instanceof WildcardType) return type.wildcard.value().toNullable() ?? undefined;
  return type;
}

function variantOf(type: EnumType, name: unknown): EnumVariant {
  const variant = typeof name === "string" ? type.inner.findVariant(name) : undefined;
  if (variant === undefined) throw new ValueShapeError(`Variant ${String(name)} not found in enum ${type.inner.name}`);
  return variant;
}

function requireData(variant: EnumVariant): void {
  if (variant.data === null) throw new ValueShapeError(`Variant ${variant.name} has no data`);
}

function variantMemberType(variant: EnumVariant, key: string): BaseType {
  const data = variant.data;
  if (data === null) throw new ValueShapeError(`Variant ${variant.name} has no data`);
  if (!Object.hasOwn(data, key)) throw new ValueShapeError(`Variant ${variant.name} has no data member ${key}`);
  return data[key]!;
}

function shapeError(value: unknown, type: BaseType): ValueShapeError {
  return new ValueShapeError(`Value ${describe(value)} does not fit type ${type.toString()}`);
}

function describe(value: unknown): string {
  if (Array.isArray(value)) return "array";
  if (value === null) return "null";
  return typeof value;
}

/**
 * How a struct value that lacks one of its struct's fields is treated: "fail" (the plain
 * conversions) or "default" (the field's default stands in, so values made before a field was
 * added to a struct still convert).
 */
export interface ValueConversionOptions {
  missingField?: "fail" | "default";
  /** How a value under a wildcard not resolved yet is written: not at all, or by its own shape. */
  unresolved?: "omit" | "shape";
}

// JSON has no Infinity or NaN (JSON.stringify would write null and lose the value), so a number
// that is not finite is written as its text; a number position reads the text back.
const nonFiniteNumbers: ReadonlyMap<unknown, number> = new Map([
  ["Infinity", Infinity],
  ["-Infinity", -Infinity],
  ["NaN", NaN],
]);

function isNumberType(type: PrimitiveType): boolean {
  const variant = type.primitiveVariant();
  return variant === "int" || variant === "float";
}

/**
 * Writes a value as JSON by its type. Texts, finite numbers and booleans are written unchanged;
 * Infinity, -Infinity and NaN as those texts.
 */
export function serializeValue(value: unknown, type: BaseType, options: ValueConversionOptions = {}): JsonValue | undefined {
  if (typeof value === "number") return Number.isFinite(value) ? value : String(value);
  if (typeof value === "string" || typeof value === "boolean") return value;
  const resolved = resolve(type);
  // A wildcard not resolved yet gives no encoding, unless the value's own shape may stand in.
  if (resolved === undefined) return options.unresolved === "shape" ? writeByShape(value) : undefined;

  if (resolved instanceof ListType) {
    if (!Array.isArray(value)) throw shapeError(value, resolved);
    return value.map((item) => serializeValue(item, resolved.item, options) ?? null);
  }
  if (resolved instanceof MapType) {
    if (!(value instanceof Map)) throw shapeError(value, resolved);
    const out: Record<string, JsonValue> = {};
    for (const [key, item] of value as Map<string, unknown>) {
      defineMember(out, key, serializeValue(item, resolved.value, options) ?? null);
    }
    return out;
  }
  if (resolved instanceof OptionType) {
    if (!(value instanceof Option)) throw shapeError(value, resolved);
    return value.isSome() ? (serializeValue(value.value, resolved.inner, options) ?? null) : null;
  }
  if (resolved instanceof EnumType) {
    if (!isRecord(value)) throw shapeError(value, resolved);
    const variant = variantOf(resolved, value.variant);
    if (!Object.hasOwn(value, "data")) return { variant: variant.name };
    requireData(variant);
    if (!isRecord(value.data)) throw shapeError(value.data, resolved);
    const data: Record<string, JsonValue> = {};
    for (const [key, member] of Object.entries(value.data)) {
      defineMember(data, key, serializeValue(member, variantMemberType(variant, key), options) ?? null);
    }
    return { variant: variant.name, data };
  }
  if (resolved instanceof StructType) {
    if (!isRecord(value)) throw shapeError(value, resolved);
    const out: Record<string, JsonValue> = {};
    for (const [id, field] of Object.entries(resolved.struct.fields as StructFields)) {
      if (!Object.hasOwn(value, id)) {
        if (options.missingField !== "default") throw new Error(`Field ${id} not found in data.`);
        defineMember(out, id, serializeValue(field.default(), field.type, options) ?? null);
        continue;
      }
      defineMember(out, id, serializeValue(value[id], field.type, options) ?? null);
    }
    return out;
  }
  return undefined;
}

/** A value written without its type: options, maps, lists and records by what they are. */
export function writeByShape(value: unknown): JsonValue {
  if (typeof value === "number") return Number.isFinite(value) ? value : String(value);
  if (typeof value === "string" || typeof value === "boolean") return value;
  if (value === null || value === undefined) return null;
  if (value instanceof Option) return value.isSome() ? writeByShape(value.value) : null;
  if (Array.isArray(value)) return value.map(writeByShape);
  const entries = value instanceof Map ? [...(value as Map<unknown, unknown>)] : isRecord(value) ? Object.entries(value) : [];
  const out: Record<string, JsonValue> = {};
  for (const [key, member] of entries) defineMember(out, String(key), writeByShape(member));
  return out;
}

/** Reads a value from its JSON form by its type; the inverse of `serializeValue`. */
export function deserializeValue(json: unknown, type: BaseType, options: ValueConversionOptions = {}): unknown {
  const resolved = resolve(type);
  if (resolved instanceof PrimitiveType) return isNumberType(resolved) ? (nonFiniteNumbers.get(json) ?? json) : json;
  if (resolved === undefined) return json;

  if (resolved instanceof ListType) {
    if (!Array.isArray(json)) throw shapeError(json, resolved);
    return json.map((item) => deserializeValue(item, resolved.item, options));
  }
  if (resolved instanceof MapType) {
    if (!isRecord(json)) throw shapeError(json, resolved);
    const map = new ReactiveMap<string, unknown>();
    for (const key of Object.keys(json)) map.set(key, deserializeValue(json[key], resolved.value, options));
    return map;
  }
  if (resolved instanceof OptionType) {
    if (json === null || json === undefined) return None;
    return Some(deserializeValue(json, resolved.inner, options));
  }
  if (resolved instanceof EnumType) {
    if (!isRecord(json)) throw shapeError(json, resolved);
    const variant = variantOf(resolved, json.variant);
    if (!Object.hasOwn(json, "data")) return { variant: variant.name };
    requireData(variant);
    if (!isRecord(json.data)) throw shapeError(json.data, resolved);
    const data: Record<string, unknown> = {};
    for (const key of Object.keys(json.data)) {
      defineMember(data, key, deserializeValue(json.data[key], variantMemberType(variant, key), options));
    }
    return { variant: variant.name, data };
  }
  if (resolved instanceof StructType) {
    if (!isRecord(json)) throw shapeError(json, resolved);
    const out: Record<string, unknown> = {};
    for (const [id, field] of Object.entries(resolved.struct.fields as StructFields)) {
      if (!Object.hasOwn(json, id)) {
        if (options.missingField !== "default") throw new Error(`Field '${id}' not found in data.`);
        defineMember(out, id, field.default());
        continue;
      }
      defineMember(out, id, deserializeValue(json[id], field.type, options));
    }
    return out;
  }
  return json;
}
