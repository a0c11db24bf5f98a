import { BaseType } from "./base";

export type PrimitiveVariant = "int" | "float" | "string" | "bool";

export abstract class PrimitiveType<TValue extends number | string | boolean = number | string | boolean> extends BaseType<TValue> {
  abstract primitiveVariant(): PrimitiveVariant;

  variant(): "primitive" {
    return "primitive";
  }

  eq(other: BaseType): boolean {
    return other instanceof PrimitiveType && other.primitiveVariant() === this.primitiveVariant();
  }

  serialize(): PrimitiveVariant {
    return this.primitiveVariant();
  }

  hasUnconnectedWildcard(): boolean {
    return false;
  }
}

export class IntType extends PrimitiveType<number> {
  static readonly instance = new IntType();
  primitiveVariant(): "int" {
    return "int";
  }
  default(): number {
    return 0;
  }
  override toString(): string {
    return "Int";
  }
}

export class FloatType extends PrimitiveType<number> {
  static readonly instance = new FloatType();
  primitiveVariant(): "float" {
    return "float";
  }
  default(): number {
    return 0;
  }
  override toString(): string {
    return "Float";
  }
}

export class StringType extends PrimitiveType<string> {
  static readonly instance = new StringType();
  primitiveVariant(): "string" {
    return "string";
  }
  default(): string {
    return "";
  }
  override toString(): string {
    return "String";
  }
}

export class BoolType extends PrimitiveType<boolean> {
  static readonly instance = new BoolType();
  primitiveVariant(): "bool" {
    return "bool";
  }
  default(): boolean {
    return false;
  }
  override toString(): string {
    return "Bool";
  }
}
