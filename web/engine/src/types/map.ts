import { ReactiveMap } from "@solid-primitives/map";
import { BaseType, type ValueOf } from "./base";
import type { TypeRef } from "./typeRef";

export class MapType<TValue extends BaseType = BaseType> extends BaseType<ReactiveMap<string, ValueOf<TValue>>> {
  constructor(readonly value: TValue) {
    super();
  }
  default(): ReactiveMap<string, ValueOf<TValue>> {
    return new ReactiveMap();
  }
  variant(): "map" {
    return "map";
  }
  override toString(): string {
    return `Map<${this.value.toString()}>`;
  }
  eq(other: BaseType): boolean {
    return other instanceof MapType && this.value.eq(other.value);
  }
  serialize(): TypeRef {
    return { variant: "map", value: this.value.serialize() };
  }
  hasUnconnectedWildcard(): boolean {
    return this.value.hasUnconnectedWildcard();
  }
}
