import type { TypeRef } from "./typeRef";

export type TypeVariant = "primitive" | "list" | "map" | "struct" | "enum" | "wildcard";

/** Base of every data type. `TValue` is the shape of a value of the type at run time. */
export abstract class BaseType<TValue = unknown> {
  /** Phantom member that carries the value type for `ValueOf`; never set. */
  declare readonly _value?: TValue;

  abstract default(): TValue;
  abstract variant(): TypeVariant;
  abstract toString(): string;
  abstract eq(other: BaseType): boolean;
  abstract serialize(): TypeRef;
  abstract hasUnconnectedWildcard(): boolean;
}

/** The run-time value of a type. */
export type ValueOf<T extends BaseType> = T extends BaseType<infer V> ? V : never;
