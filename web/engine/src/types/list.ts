import { BaseType, type ValueOf } from "./base";
import type { TypeRef } from "./typeRef";

export class ListType<TItem extends BaseType = BaseType> extends BaseType<ValueOf<TItem>[]> {
  constructor(readonly item: TItem) {
    super();
  }
  default(): ValueOf<TItem>[] {
    return [];
  }
  variant(): "list" {
    return "list";
  }
  override toString(): string {
    return `List<${this.item.toString()}>`;
  }
  eq(other: BaseType): boolean {
    return other instanceof ListType && this.item.eq(other.item);
  }
  serialize(): TypeRef {
    return { variant: "list", item: this.item.serialize() };
  }
  hasUnconnectedWildcard(): boolean {
    return this.item.hasUnconnectedWildcard();
  }
}
