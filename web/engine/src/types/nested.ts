import type { BaseType } from "./base";
import { ListType } from "./list";
import { MapType } from "./map";
import { OptionType } from "./option";

/** The one type a list, map or option holds; nothing for any other type. */
export function nestedType(type: BaseType): BaseType | undefined {
  if (type instanceof ListType) return type.item;
  if (type instanceof MapType) return type.value;
  if (type instanceof OptionType) return type.inner;
  return undefined;
}

/** The types held by two lists, two maps or two options; nothing for any other pair. */
export function nestedPair(x: BaseType, y: BaseType): [BaseType, BaseType] | undefined {
  if (x instanceof MapType && y instanceof MapType) return [x.value, y.value];
  if (x instanceof ListType && y instanceof ListType) return [x.item, y.item];
  if (x instanceof OptionType && y instanceof OptionType) return [x.inner, y.inner];
  return undefined;
}
