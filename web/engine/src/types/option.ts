import { None, type Option } from "../option/option";
import { BaseType, type TypeVariant, type ValueOf } from "./base";
import type { TypeRef } from "./typeRef";

export class OptionType<TInner extends BaseType = BaseType> extends BaseType<Option<ValueOf<TInner>>> {
  constructor(readonly inner: TInner) {
    super();
  }
  default(): Option<ValueOf<TInner>> {
    return None;
  }
  variant(): TypeVariant {
    return this.inner.variant();
  }
  /** The innermost type that is not an option. */
  getInner(): BaseType {
    let inner: BaseType = this.inner;
    while (inner instanceof OptionType) inner = inner.inner;
    return inner;
  }
  override toString(): string {
    return `Option<${this.inner.toString()}>`;
  }
  eq(other: BaseType): boolean {
    return other instanceof OptionType && this.inner.eq(other.inner);
  }
  serialize(): TypeRef {
    return { variant: "option", inner: this.inner.serialize() };
  }
  hasUnconnectedWildcard(): boolean {
    return this.inner.hasUnconnectedWildcard();
  }
}
