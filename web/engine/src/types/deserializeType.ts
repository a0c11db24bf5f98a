import type { BaseType } from "./base";
import { types } from "./constructors";
import { Enum } from "./enumDefinition";
import { Struct } from "./structDefinition";
import { parseTypeRef, type DefinitionLookup, type DefinitionRef, type TypeRef } from "./typeRef";

/**
 * What stands in for a struct the lookup does not find: a type, or undefined to refuse the
 * reference ("Struct not found!").
 */
export type MissingStruct = (reference: DefinitionRef) => BaseType | undefined;

/** Turns a `TypeRef` back into a type; malformed references are refused, nested ones included. */
export function deserializeType(ref: unknown, lookup: DefinitionLookup, missingStruct?: MissingStruct): BaseType {
  return build(parseTypeRef(ref), lookup, missingStruct);
}

function build(ref: TypeRef, lookup: DefinitionLookup, missingStruct: MissingStruct | undefined): BaseType {
  if (typeof ref === "string") return types[ref];
  switch (ref.variant) {
    case "option":
      return types.option(build(ref.inner, lookup, missingStruct));
    case "list":
      return types.list(build(ref.item, lookup, missingStruct));
    case "map":
      return types.map(build(ref.value, lookup, missingStruct));
    case "struct": {
      const found = lookup("struct", ref.struct);
      if (found.isSome() && found.value instanceof Struct) return types.struct(found.value);
      const standIn = missingStruct?.(ref.struct);
      if (standIn === undefined) throw new Error("Struct not found!");
      return standIn;
    }
    case "enum": {
      const found = lookup("enum", ref.enum);
      if (found.isNone() || !(found.value instanceof Enum)) throw new Error("Enum not found!");
      return types.enum(found.value);
    }
  }
}
