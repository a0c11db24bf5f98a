import { ReactiveSet } from "@solid-primitives/set";
import { createMemo, createRoot, getOwner, onCleanup, runWithOwner, untrack, type Accessor } from "solid-js";
import { None, Some, type Option } from "../option/option";
import { createOptionMemo } from "../option/reactive";
import type { BaseType } from "../types/base";
import { ValueConnection } from "./valueConnection";
import type { WildcardType } from "./wildcardType";

function sameMembers<T>(a: ReadonlySet<T>, b: ReadonlySet<T>): boolean {
  if (a.size !== b.size) return false;
  const left = [...a];
  const right = [...b];
  return left.every((member, index) => member === right[index]);
}

/**
 * A per-node type variable. Its type comes from the concrete types linked to any of its
 * wildcard types; failing that, from the nearest wildcard linked to it (through wildcard
 * links only) that has a concrete source of its own.
 */
export class Wildcard {
  readonly types = new ReactiveSet<WildcardType>();
  /** Every direct source of every type, in the order of `types` and then of insertion. */
  readonly directSourceConnections: Accessor<ReadonlySet<BaseType>>;
  /** Every wildcard type linked to one of ours; also observes those wildcards' values. */
  readonly wildcardConnections: Accessor<ReadonlySet<WildcardType>>;
  readonly directSourceConnection: Accessor<Option<ValueConnection>>;
  readonly wildcardConnection: Accessor<Option<ValueConnection>>;
  readonly valueConnection: Accessor<Option<ValueConnection>>;
  readonly value: Accessor<Option<BaseType>>;
  /** Wildcard types linked to ours, without observing their values. */
  private readonly linkedWildcardTypes: Accessor<ReadonlySet<WildcardType>>;
  private readonly disposeRoot: () => void;

  constructor(readonly id: string) {
    // The wildcard outlives the build that made it, so its derived values get their own root.
    const root = createRoot((dispose) => ({ owner: getOwner(), dispose }));
    this.disposeRoot = root.dispose;
    const within = <T>(fn: () => T): T => runWithOwner(root.owner, fn) as T;

    this.directSourceConnections = within(() =>
      createMemo(
        () => {
          const all = new Set<BaseType>();
          for (const type of this.types) for (const source of type.directSourceConnections) all.add(source);
          return all as ReadonlySet<BaseType>;
        },
        new Set<BaseType>(),
        { equals: sameMembers },
      ),
    );
    this.linkedWildcardTypes = within(() =>
      createMemo(
        () => {
          const all = new Set<WildcardType>();
          for (const type of this.types) for (const other of type.wildcardConnections) all.add(other);
          return all as ReadonlySet<WildcardType>;
        },
        new Set<WildcardType>(),
        { equals: sameMembers },
      ),
    );
    let chosenDirect: Option<ValueConnection> = None;
    this.directSourceConnection = within(() =>
      createMemo(() => {
        chosenDirect.peek((connection) => connection.dispose());
        chosenDirect = chooseDirectSource([...this.directSourceConnections()]).map((type) => new ValueConnection(type));
        return chosenDirect;
      }),
    );
    let chosenViaWildcard: Option<ValueConnection> = None;
    this.wildcardConnection = within(() =>
      createMemo(() => {
        chosenViaWildcard.peek((connection) => connection.dispose());
        chosenViaWildcard = this.directSourceConnection().isSome() ? None : this.nearestResolvedWildcard();
        return chosenViaWildcard;
      }),
    );
    this.valueConnection = within(() => createMemo(() => this.directSourceConnection().or(this.wildcardConnection())));
    this.value = within(() => createOptionMemo(() => this.valueConnection().map((connection) => connection.value())));
    this.wildcardConnections = within(() =>
      createMemo(
        () => {
          const all = this.linkedWildcardTypes();
          for (const other of all) other.wildcard.value();
          return all;
        },
        new Set<WildcardType>(),
        { equals: false },
      ),
    );
    within(() =>
      onCleanup(() => {
        chosenDirect.peek((connection) => connection.dispose());
        chosenViaWildcard.peek((connection) => connection.dispose());
      }),
    );
  }

  dispose(): void {
    this.disposeRoot();
  }

  /**
   * Breadth-first over wildcard links, taking the first wildcard with a direct source. Only
   * direct sources are read, never another wildcard's wildcard-derived value, so two
   * unresolved wildcards linked to each other can never resolve from each other.
   */
  private nearestResolvedWildcard(): Option<ValueConnection> {
    const seen = new Set<Wildcard>([this]);
    let frontier: Wildcard[] = [this];
    while (frontier.length > 0) {
      const next: Wildcard[] = [];
      for (const wildcard of frontier) {
        for (const linkedType of wildcard.linkedWildcardTypes()) {
          const other = linkedType.wildcard;
          if (seen.has(other)) continue;
          seen.add(other);
          const source = other.directSourceConnection();
          if (source.isSome()) return Some(new ValueConnection(linkedType, source.value.value()));
          next.push(other);
        }
      }
      frontier = next;
    }
    return None;
  }
}

/**
 * The first source, unless it still contains an unresolved wildcard and a later one does
 * not. Whether a source is resolved is read once here and does not itself cause a new choice.
 */
function chooseDirectSource(sources: BaseType[]): Option<BaseType> {
  const first = sources[0];
  if (first === undefined) return None;
  return untrack(() => {
    if (!first.hasUnconnectedWildcard()) return Some(first);
    const later = sources.slice(1).find((source) => !source.hasUnconnectedWildcard());
    return Some(later ?? first);
  });
}
