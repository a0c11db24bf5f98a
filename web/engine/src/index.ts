// Option
export { Option, Some, None, Maybe } from "./option/option";
export { createOptionMemo, createOptionSignal, persistedOption, type OptionMemoOptions } from "./option/reactive";

// Data types and values
export { BaseType, type TypeVariant, type ValueOf } from "./types/base";
export { PrimitiveType, IntType, FloatType, StringType, BoolType, type PrimitiveVariant } from "./types/primitive";
export { ListType } from "./types/list";
export { MapType } from "./types/map";
export { OptionType } from "./types/option";
export { StructType } from "./types/struct";
export { EnumType } from "./types/enum";
export { types } from "./types/constructors";
export {
  Struct,
  StructField,
  defineStruct,
  structBuilder,
  type StructBuilder,
  type StructFields,
  type StructValue,
} from "./types/structDefinition";
export {
  Enum,
  EnumVariant,
  defineEnum,
  enumBuilder,
  type EnumBuilder,
  type EnumValue,
  type EnumVariantData,
} from "./types/enumDefinition";
export { lazy, type LazyDefinition } from "./types/lazy";
export type { DefinitionSource } from "./types/source";
export {
  typeRefSchema,
  definitionRefSchema,
  parseTypeRef,
  InvalidTypeRefError,
  type TypeRef,
  type DefinitionRef,
  type DefinitionLookup,
} from "./types/typeRef";
export { deserializeType } from "./types/deserializeType";
export { serializeValue, deserializeValue, ValueShapeError } from "./types/values";
export type { JsonValue } from "./types/json";
export { typesCompatible } from "./types/compatible";

// Wildcards
export { Wildcard } from "./wildcard/wildcard";
export { WildcardType } from "./wildcard/wildcardType";
export { TypeConnection } from "./wildcard/typeConnection";
export { ValueConnection } from "./wildcard/valueConnection";
export { connectTypes, disconnectTypes } from "./wildcard/connectTypes";

// Shared helpers
export { Disposable } from "./util/disposable";
