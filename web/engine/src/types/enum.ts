import { BaseType } from "./base";
import { definitionRef } from "./typeRef";
import type { TypeRef } from "./typeRef";
import type { Enum, EnumValue } from "./enumDefinition";

export class EnumType extends BaseType<EnumValue> {
  constructor(readonly inner: Enum) {
    super();
  }
  default(): EnumValue {
    const first = this.inner.variants[0];
    if (first === undefined) throw new Error(`Enum ${this.inner.name} has no variants`);
    return first.default();
  }
  variant(): "enum" {
    return "enum";
  }
  override toString(): string {
    return `Enum(${this.inner.name})`;
  }
  eq(other: BaseType): boolean {
    return other instanceof EnumType && other.inner === this.inner;
  }
  serialize(): TypeRef {
    return { variant: "enum", enum: definitionRef(this.inner) };
  }
  hasUnconnectedWildcard(): boolean {
    return false;
  }
}
