import type { Wildcard } from "../wildcard/wildcard";
import { WildcardType } from "../wildcard/wildcardType";
import type { BaseType } from "./base";
import { EnumType } from "./enum";
import type { Enum } from "./enumDefinition";
import { ListType } from "./list";
import { MapType } from "./map";
import { OptionType } from "./option";
import { BoolType, FloatType, IntType, StringType } from "./primitive";
import { StructType } from "./struct";
import type { Struct, StructFields } from "./structDefinition";

/** The only way types are made: primitives are shared instances, the others new per call. */
export const types = {
  int: IntType.instance,
  float: FloatType.instance,
  string: StringType.instance,
  bool: BoolType.instance,
  list: <T extends BaseType>(item: T) => new ListType(item),
  map: <T extends BaseType>(value: T) => new MapType(value),
  option: <T extends BaseType>(inner: T) => new OptionType(inner),
  struct: <F extends StructFields>(struct: Struct<F>) => new StructType(struct),
  enum: (inner: Enum) => new EnumType(inner),
  wildcard: (wildcard: Wildcard) => new WildcardType(wildcard),
};
