// An event member as a value of a pin's type. Twitch leaves members out or sends null where it
// has nothing; such a member gives None for an Option and the type's empty value otherwise, so
// a run never carries a missing value into the graph.
import {
  BoolType,
  EnumType,
  IntType,
  ListType,
  None,
  OptionType,
  Some,
  StringType,
  StructType,
  type BaseType,
  type EnumValue,
  type StructFields,
} from "@kestrolune/engine";

/** Reads a dotted path ("reward.cost") of an event object. */
export function member(event: unknown, path: string): unknown {
  let value: unknown = event;
  for (const key of path.split(".")) {
    if (value === null || typeof value !== "object") return undefined;
    value = (value as Record<string, unknown>)[key];
  }
  return value;
}

export function eventValue(type: BaseType, raw: unknown): unknown {
  if (type instanceof OptionType) return raw === undefined || raw === null ? None : Some(eventValue(type.inner, raw));
  if (type instanceof StringType) return typeof raw === "string" ? raw : raw === undefined || raw === null ? "" : String(raw);
  if (type instanceof IntType) {
    const number = typeof raw === "number" ? raw : typeof raw === "string" ? Number(raw) : NaN;
    return Number.isFinite(number) ? Math.trunc(number) : 0;
  }
  if (type instanceof BoolType) return raw === true;
  if (type instanceof ListType) return Array.isArray(raw) ? raw.map((item) => eventValue(type.item, item)) : [];
  if (type instanceof StructType) {
    const value: Record<string, unknown> = {};
    for (const [id, field] of Object.entries(type.struct.fields as StructFields)) value[id] = eventValue(field.type, member(raw, id));
    return value;
  }
  if (type instanceof EnumType) return enumVariant(type, raw);
  throw new Error(`Twitch events carry no ${type.toString()}`);
}

/**
 * A variant named by a text (a variant without data), or by { variant, value } for a variant
 * that holds `value`.
 */
function enumVariant(type: EnumType, raw: unknown): EnumValue {
  const named = typeof raw === "string" ? raw : member(raw, "variant");
  const variant = typeof named === "string" ? type.inner.findVariant(named) : undefined;
  if (variant === undefined) throw new Error(`Unknown ${type.inner.name} "${String(named)}"`);
  const held = variant.data?.value;
  if (held === undefined) return { variant: variant.name };
  return { variant: variant.name, data: { value: eventValue(held, member(raw, "value")) } };
}
