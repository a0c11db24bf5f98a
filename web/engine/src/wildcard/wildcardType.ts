import { ReactiveMap } from "@solid-primitives/map";
import { BaseType, type TypeVariant } from "../types/base";
import type { TypeRef } from "../types/typeRef";
import { CountedSet } from "../util/countedSet";
import type { TypeConnection } from "./typeConnection";
import type { Wildcard } from "./wildcard";

let nextWildcardTypeId = 0;

/** A type that stands for whatever its wildcard resolves to. */
export class WildcardType extends BaseType<unknown> {
  readonly id = nextWildcardTypeId++;
  /** Concrete types linked to this type, one record per link. */
  readonly directSourceConnections = new CountedSet<BaseType>();
  /** Other wildcard types linked to this type, one record per link. */
  readonly wildcardConnections = new CountedSet<WildcardType>();
  private connectionMap: ReactiveMap<BaseType, readonly TypeConnection[]> | undefined;

  constructor(readonly wildcard: Wildcard) {
    super();
    wildcard.types.add(this);
  }

  /** The type at the other end of each link, with that link's records in the order they were made. */
  get connections(): ReactiveMap<BaseType, readonly TypeConnection[]> {
    return (this.connectionMap ??= new ReactiveMap());
  }

  addConnection(connection: TypeConnection): void {
    const other = connection.getOpposite(this);
    this.connections.set(other, [...(this.connections.get(other) ?? []), connection]);
  }

  removeConnection(connection: TypeConnection): void {
    const other = connection.getOpposite(this);
    const rest = (this.connections.get(other) ?? []).filter((c) => c !== connection);
    if (rest.length === 0) this.connections.delete(other);
    else this.connections.set(other, rest);
  }

  default(): unknown {
    const value = this.wildcard.value();
    if (value.isNone()) throw new Error("Cannot get default of unconnected wildcard!");
    return value.value.default();
  }

  variant(): TypeVariant {
    return this.wildcard.value().mapOr("wildcard" as TypeVariant, (type) => type.variant());
  }

  override toString(): string {
    return this.wildcard.value().mapOr("Wildcard", (type) => `Wildcard(${type.toString()})`);
  }

  eq(other: BaseType): boolean {
    return other instanceof WildcardType && other.wildcard === this.wildcard;
  }

  serialize(): TypeRef {
    throw new Error("Wildcard cannot be serialized!");
  }

  hasUnconnectedWildcard(): boolean {
    return this.wildcard.valueConnection().isNone();
  }
}
