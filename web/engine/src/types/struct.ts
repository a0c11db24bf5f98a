import { BaseType } from "./base";
import { definitionRef } from "./typeRef";
import type { TypeRef } from "./typeRef";
import type { Struct, StructFields, StructValue } from "./structDefinition";

export class StructType<TFields extends StructFields = StructFields> extends BaseType<StructValue<TFields>> {
  constructor(readonly struct: Struct<TFields>) {
    super();
  }
  default(): StructValue<TFields> {
    const value: Record<string, unknown> = {};
    for (const [id, field] of Object.entries(this.struct.fields)) {
      Object.defineProperty(value, id, { value: field.default(), enumerable: true, writable: true, configurable: true });
    }
    return value as StructValue<TFields>;
  }
  variant(): "struct" {
    return "struct";
  }
  override toString(): string {
    return `Struct(${this.struct.name})`;
  }
  eq(other: BaseType): boolean {
    return other instanceof StructType && other.struct === this.struct;
  }
  serialize(): TypeRef {
    return { variant: "struct", struct: definitionRef(this.struct) };
  }
  hasUnconnectedWildcard(): boolean {
    return false;
  }
}
