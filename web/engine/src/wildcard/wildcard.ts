import { ReactiveSet } from "@solid-primitives/set";
import { createComputed, createMemo, createRoot, getListener, getOwner, onCleanup, runWithOwner, untrack, type Accessor, type Owner } from "solid-js";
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

/** A data input whose default value follows what its wildcard resolves to. */
export interface WildcardDefaultFollower {
  followWildcardValue(value: Option<BaseType>): void;
}

/**
 * The derived values of a wildcard, made when the wildcard wakes. Those only some wildcards
 * need (the search through wildcard links, the set of linked wildcards) are made on first use.
 */
class LiveWildcard {
  readonly directSourceConnections: Accessor<ReadonlySet<BaseType>>;
  readonly directSourceConnection: Accessor<Option<ValueConnection>>;
  private valueMemo: Accessor<Option<BaseType>> | undefined;
  private wildcardChoice: Accessor<Option<ValueConnection>> | undefined;
  private linkedTypes: Accessor<ReadonlySet<WildcardType>> | undefined;
  private linkedTypesWithValues: Accessor<ReadonlySet<WildcardType>> | undefined;
  private chosenDirect: Option<ValueConnection> = None;
  private chosenViaWildcard: Option<ValueConnection> = None;

  constructor(
    private readonly wildcard: Wildcard,
    private readonly owner: Owner,
  ) {
    this.directSourceConnections = createMemo(
      () => {
        const all = new Set<BaseType>();
        for (const type of wildcard.types) for (const source of type.directSourceConnections) all.add(source);
        return all as ReadonlySet<BaseType>;
      },
      new Set<BaseType>(),
      { equals: sameMembers },
    );
    this.directSourceConnection = createMemo(() => {
      this.chosenDirect.peek((connection) => connection.dispose());
      this.chosenDirect = chooseDirectSource([...this.directSourceConnections()]).map((type) => new ValueConnection(type));
      return this.chosenDirect;
    });
    onCleanup(() => {
      this.chosenDirect.peek((connection) => connection.dispose());
      this.chosenViaWildcard.peek((connection) => connection.dispose());
    });
  }

  /**
   * The value may follow other wildcards, which may read this one's derived values while they
   * wake; so it is made once this wildcard's own part is in place.
   */
  value(): Option<BaseType> {
    this.valueMemo ??= this.within(() => createOptionMemo(() => this.valueConnection().map((connection) => connection.value())));
    return this.valueMemo();
  }

  valueConnection(): Option<ValueConnection> {
    const direct = this.directSourceConnection();
    return direct.isSome() ? direct : this.wildcardConnection();
  }

  wildcardConnection(): Option<ValueConnection> {
    this.wildcardChoice ??= this.within(() =>
      createMemo(() => {
        this.chosenViaWildcard.peek((connection) => connection.dispose());
        this.chosenViaWildcard = this.directSourceConnection().isSome() ? None : this.nearestResolvedWildcard();
        return this.chosenViaWildcard;
      }),
    );
    return this.wildcardChoice();
  }

  linkedWildcardTypes(): ReadonlySet<WildcardType> {
    this.linkedTypes ??= this.within(() =>
      createMemo(
        () => {
          const all = new Set<WildcardType>();
          for (const type of this.wildcard.types) for (const other of type.wildcardConnections) all.add(other);
          return all as ReadonlySet<WildcardType>;
        },
        new Set<WildcardType>(),
        { equals: sameMembers },
      ),
    );
    return this.linkedTypes();
  }

  wildcardConnections(): ReadonlySet<WildcardType> {
    this.linkedTypesWithValues ??= this.within(() =>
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
    return this.linkedTypesWithValues();
  }

  private within<T>(fn: () => T): T {
    return runWithOwner(this.owner, fn) as T;
  }

  /**
   * Breadth-first over wildcard links, taking the first wildcard with a direct source. Only
   * direct sources are read, never another wildcard's wildcard-derived value, so two
   * unresolved wildcards linked to each other can never resolve from each other.
   */
  private nearestResolvedWildcard(): Option<ValueConnection> {
    const seen = new Set<Wildcard>([this.wildcard]);
    let frontier: Wildcard[] = [this.wildcard];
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

const noTypes: ReadonlySet<never> = new Set<never>();

/**
 * A per-node type variable. Its type comes from the concrete types linked to any of its
 * wildcard types; failing that, from the nearest wildcard linked to it (through wildcard
 * links only) that has a concrete source of its own.
 *
 * A wildcard sleeps until its first type link (or its first reactive reader): with no link
 * it has no source and no value, and most wildcards of a large project are either never
 * linked or never watched, so its derived values are made only when it wakes.
 */
export class Wildcard {
  readonly types = new ReactiveSet<WildcardType>();
  private live: LiveWildcard | undefined;
  private rootOwner: Owner | undefined;
  private disposeRoot: (() => void) | undefined;
  private ended = false;
  private followers: Set<WildcardDefaultFollower> | undefined;
  private followingValue = false;

  constructor(readonly id: string) {}

  /** Every direct source of every type, in the order of `types` and then of insertion. */
  directSourceConnections(): ReadonlySet<BaseType> {
    return this.awake()?.directSourceConnections() ?? noTypes;
  }

  directSourceConnection(): Option<ValueConnection> {
    return this.awake()?.directSourceConnection() ?? None;
  }

  wildcardConnection(): Option<ValueConnection> {
    return this.awake()?.wildcardConnection() ?? None;
  }

  valueConnection(): Option<ValueConnection> {
    return this.awake()?.valueConnection() ?? None;
  }

  value(): Option<BaseType> {
    return this.awake()?.value() ?? None;
  }

  /** Every wildcard type linked to one of ours; also observes those wildcards' values. */
  wildcardConnections(): ReadonlySet<WildcardType> {
    return this.awake()?.wildcardConnections() ?? noTypes;
  }

  /** @internal Wildcard types linked to ours, without observing their values. */
  linkedWildcardTypes(): ReadonlySet<WildcardType> {
    return this.awake()?.linkedWildcardTypes() ?? noTypes;
  }

  /** @internal Called once a type link of one of its types is recorded. */
  wake(): void {
    if (this.live !== undefined || this.ended) return;
    createRoot((dispose) => {
      this.disposeRoot = dispose;
      this.rootOwner = getOwner()!;
      this.live = new LiveWildcard(this, this.rootOwner);
      if (this.followers !== undefined && this.followers.size > 0) this.followValue();
    });
  }

  /** @internal A data input whose default follows this wildcard's value from now on. */
  followDefault(follower: WildcardDefaultFollower): void {
    (this.followers ??= new Set()).add(follower);
    // Asleep, the wildcard has no value to follow; waking starts following.
    if (this.live === undefined) return;
    if (this.followingValue) follower.followWildcardValue(untrack(() => this.value()));
    else runWithOwner(this.rootOwner!, () => this.followValue());
  }

  /** @internal */
  unfollowDefault(follower: WildcardDefaultFollower): void {
    this.followers?.delete(follower);
  }

  /** Ends all derived values. */
  dispose(): void {
    this.ended = true;
    this.disposeRoot?.();
  }

  /** One computation tells every following input of each new value, in the order they came. */
  private followValue(): void {
    this.followingValue = true;
    createComputed(() => {
      const value = this.value();
      untrack(() => {
        for (const follower of [...this.followers!]) follower.followWildcardValue(value);
      });
    });
  }

  /** The derived values; a reactive reader wakes a sleeping wildcard so it can subscribe. */
  private awake(): LiveWildcard | undefined {
    if (this.live === undefined && getListener() !== null) this.wake();
    return this.live;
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
