import { WildcardType } from "../wildcard/wildcardType";
import type { BaseType } from "./base";
import { EnumType } from "./enum";
import { ListType } from "./list";
import { MapType } from "./map";
import { OptionType } from "./option";
import { PrimitiveType } from "./primitive";
import { StructType } from "./struct";

function resolved(type: BaseType): BaseType {
  if (type instanceof WildcardType) return type.wildcard.value().unwrapOr(type);
  return type;
}

/** Whether a link between pins of these two types may be made. */
export function typesCompatible(a: BaseType, b: BaseType): boolean {
  const x = resolved(a);
  const y = resolved(b);
  if (x instanceof WildcardType || y instanceof WildcardType) return true;
  if (x instanceof PrimitiveType && y instanceof PrimitiveType) return x.primitiveVariant() === y.primitiveVariant();
  if (x instanceof ListType && y instanceof ListType) return typesCompatible(x.item, y.item);
  if (x instanceof MapType && y instanceof MapType) return typesCompatible(x.value, y.value);
  if (x instanceof OptionType && y instanceof OptionType) return typesCompatible(x.inner, y.inner);
  if (x instanceof StructType && y instanceof StructType) return x.struct === y.struct;
  if (x instanceof EnumType && y instanceof EnumType) return x.inner === y.inner;
  return false;
}
