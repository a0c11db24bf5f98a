import { EnumType, ListType, MapType, OptionType, PrimitiveType, StructType, WildcardType, type BaseType } from "@kestrolune/engine";

const primitiveColours: Record<string, string> = {
  bool: "#DC2626",
  string: "#DA5697",
  int: "#30F3DB",
  float: "#00AE75",
};

/** A wildcard counts as what it resolves to; containers take the colour of what they hold. */
export function resolvedType(type: BaseType): BaseType | undefined {
  if (type instanceof WildcardType) {
    const value = type.wildcard.value();
    return value.isSome() ? resolvedType(value.value) : undefined;
  }
  return type;
}

export function typeColour(type: BaseType): string {
  const resolved = resolvedType(type);
  if (resolved === undefined) return "white";
  if (resolved instanceof PrimitiveType) return primitiveColours[resolved.primitiveVariant()] ?? "white";
  if (resolved instanceof ListType) return typeColour(resolved.item);
  if (resolved instanceof OptionType) return typeColour(resolved.inner);
  if (resolved instanceof MapType) return typeColour(resolved.value);
  if (resolved instanceof EnumType) return "#1B4DFF";
  if (resolved instanceof StructType) return "#FACC15";
  return "white";
}
