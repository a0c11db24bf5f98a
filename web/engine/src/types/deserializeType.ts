import type { BaseType } from "./base";
import { types } from "./constructors";
import { Enum } from "./enumDefinition";
import { Struct } from "./structDefinition";
import { parseTypeRef, type DefinitionLookup, type TypeRef } from "./typeRef";

/** Turns a `TypeRef` back into a type; malformed references are refused, nested ones included. */
export function deserializeType(ref: unknown, lookup: DefinitionLookup): BaseType {
  return build(parseTypeRef(ref), lookup);
}

function build(ref: TypeRef, lookup: DefinitionLookup): BaseType {
  if (typeof ref === "string") return types[ref];
  switch (ref.variant) {
    case "option":
      return types.option(build(ref.inner, lookup));
    case "list":
      return types.list(build(ref.item, lookup));
    case "map":
      return types.map(build(ref.value, lookup));
    case "struct": {
      const found = lookup("struct", ref.struct);
      if (found.isNone() || !(found.value instanceof Struct)) throw new Error("Struct not found!");
      return types.struct(found.value);
    }
    case "enum": {
      const found = lookup("enum", ref.enum);
      if (found.isNone() || !(found.value instanceof Enum)) throw new Error("Enum not found!");
      return types.enum(found.value);
    }
  }
}
