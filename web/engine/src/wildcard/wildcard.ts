import { ReactiveSet } from "@solid-primitives/set";
import { untrack } from "solid-js";
import { None, Some, type Option } from "../option/option";
import type { BaseType } from "../types/base";
import { nestedType } from "../types/nested";
import { LazySignal } from "../util/lazySignal";
import { ValueConnection } from "./valueConnection";
import { WildcardType } from "./wildcardType";

function sameMembers<T>(a: ReadonlySet<T>, b: ReadonlySet<T>): boolean {
  if (a === b) return true;
  if (a.size !== b.size) return false;
  const right = b.values();
  for (const member of a) if (member !== right.next().value) return false;
  return true;
}

const setValues = Set.prototype.values;

/** The members of every type's set, in the order of the types and then of each set; shared empty when none. */
function collect<T>(types: ReadonlySet<WildcardType>, members: (type: WildcardType) => Iterable<T> & { size: number }): ReadonlySet<T> {
  let all: Set<T> | undefined;
  // Untracked here, so the plain set iterator does (the reactive set's own one is a generator).
  for (const type of setValues.call(types) as SetIterator<WildcardType>) {
    const set = members(type);
    if (set.size === 0) continue;
    all ??= new Set<T>();
    for (const member of set) all.add(member);
  }
  return all ?? noTypes;
}

function sameOption<T>(a: Option<T>, b: Option<T>): boolean {
  return a.eq(b);
}

const noTypes: ReadonlySet<never> = new Set<never>();

/** A data input whose default value follows what its wildcard resolves to. */
export interface WildcardDefaultFollower {
  followWildcardValue(value: Option<BaseType>): void;
}

/**
 * A per-node type variable. Its type comes from the concrete types linked to any of its
 * wildcard types; failing that, from the nearest wildcard linked to it (through wildcard
 * links only) that has a concrete source of its own.
 *
 * What it derives changes only when a type link is recorded or removed, so it is worked out
 * again right then (for this wildcard and those linked to it through wildcard links) instead
 * of by computations of its own; each derived value is a signal to whatever reads it
 * reactively.
 */
export class Wildcard {
  readonly types = new ReactiveSet<WildcardType>();
  private readonly sources = new LazySignal<ReadonlySet<BaseType>>(noTypes);
  private readonly linked = new LazySignal<ReadonlySet<WildcardType>>(noTypes);
  private readonly direct = new LazySignal<Option<ValueConnection>>(None);
  private readonly viaWildcard = new LazySignal<Option<ValueConnection>>(None);
  private readonly resolved = new LazySignal<Option<BaseType>>(None, sameOption);
  private followers: Set<WildcardDefaultFollower> | undefined;
  private ended = false;

  constructor(readonly id: string) {}

  /** Every direct source of every type, in the order of `types` and then of insertion. */
  directSourceConnections(): ReadonlySet<BaseType> {
    return this.sources.get();
  }

  /** The chosen direct source; a new connection each time the sources change. */
  directSourceConnection(): Option<ValueConnection> {
    return this.direct.get();
  }

  /** Without a direct source, the type taken from the nearest linked wildcard that has one. */
  wildcardConnection(): Option<ValueConnection> {
    return this.viaWildcard.get();
  }

  valueConnection(): Option<ValueConnection> {
    const direct = this.direct.get();
    return direct.isSome() ? direct : this.viaWildcard.get();
  }

  value(): Option<BaseType> {
    return this.resolved.get();
  }

  /** Every wildcard type linked to one of ours; also observes those wildcards' values. */
  wildcardConnections(): ReadonlySet<WildcardType> {
    const all = this.linked.get();
    for (const other of all) other.wildcard.value();
    return all;
  }

  /** @internal Wildcard types linked to ours, without observing their values. */
  linkedWildcardTypes(): ReadonlySet<WildcardType> {
    return this.linked.get();
  }

  /**
   * @internal Works the derived values out again after a type link of one of its types was
   * recorded or removed; wildcards linked to it through wildcard links follow.
   */
  refresh(): void {
    if (this.ended) return;
    untrack(() => {
      const sourcesChanged = this.refreshSources();
      const linksChanged = this.refreshLinks();
      this.refreshViaWildcard();
      this.refreshValue();
      // Others may take their type from this one's direct source, through any chain of links.
      if (sourcesChanged || linksChanged) {
        for (const other of this.linkedComponent()) {
          other.refreshViaWildcard();
          other.refreshValue();
        }
      }
    });
  }

  /** @internal A data input whose default follows this wildcard's value from now on. */
  followDefault(follower: WildcardDefaultFollower): void {
    (this.followers ??= new Set()).add(follower);
    follower.followWildcardValue(this.resolved.peek());
  }

  /** @internal */
  unfollowDefault(follower: WildcardDefaultFollower): void {
    this.followers?.delete(follower);
  }

  /** Ends the wildcard: its derived values stay as they are. */
  dispose(): void {
    if (this.ended) return;
    this.ended = true;
    this.direct.peek().peek((connection) => connection.dispose());
    this.viaWildcard.peek().peek((connection) => connection.dispose());
  }

  private refreshSources(): boolean {
    const all = collect(this.types, (type) => type.directSourceConnections);
    if (sameMembers(all, this.sources.peek())) return false;
    this.sources.set(all);
    this.direct.peek().peek((connection) => connection.dispose());
    // A source that holds this wildcard (a loop of links) would make its type contain itself.
    const usable = [...all].filter((type) => !this.heldIn(type));
    this.direct.set(chooseDirectSource(usable).map((type) => new ValueConnection(type)));
    return true;
  }

  private refreshLinks(): boolean {
    const all = collect(this.types, (type) => type.wildcardConnections);
    if (sameMembers(all, this.linked.peek())) return false;
    this.linked.set(all);
    return true;
  }

  private refreshViaWildcard(): void {
    if (this.ended) return;
    const previous = this.viaWildcard.peek();
    const next = this.direct.peek().isSome() ? None : this.nearestResolvedWildcard();
    if (previous.isNone() && next.isNone()) return;
    previous.peek((connection) => connection.dispose());
    this.viaWildcard.set(next);
  }

  private refreshValue(): void {
    if (this.ended) return;
    const direct = this.direct.peek();
    const value = (direct.isSome() ? direct : this.viaWildcard.peek()).map((connection) => connection.value());
    if (value.eq(this.resolved.peek())) return;
    this.resolved.set(value);
    for (const follower of [...(this.followers ?? [])]) follower.followWildcardValue(value);
  }

  /**
   * Whether the type holds this wildcard, itself or inside the types that the wildcards it
   * holds resolve to. Taking such a type would make this wildcard's type contain itself.
   */
  private heldIn(type: BaseType): boolean {
    const seen = new Set<Wildcard>();
    // Lists, maps and options hold one type each, so the walk is a single path.
    let current: BaseType | undefined = type;
    while (current !== undefined) {
      if (current instanceof WildcardType) {
        const wildcard: Wildcard = current.wildcard;
        if (wildcard === this) return true;
        if (seen.has(wildcard)) return false;
        seen.add(wildcard);
        const value: Option<BaseType> = wildcard.resolved.peek();
        current = value.isSome() ? value.value : undefined;
      } else {
        current = nestedType(current);
      }
    }
    return false;
  }

  /** Every other wildcard reachable from this one through wildcard links. */
  private linkedComponent(): Wildcard[] {
    const seen = new Set<Wildcard>([this]);
    const found: Wildcard[] = [];
    let frontier: Wildcard[] = [this];
    while (frontier.length > 0) {
      const next: Wildcard[] = [];
      for (const wildcard of frontier) {
        for (const linkedType of wildcard.linked.peek()) {
          const other = linkedType.wildcard;
          if (seen.has(other)) continue;
          seen.add(other);
          found.push(other);
          next.push(other);
        }
      }
      frontier = next;
    }
    return found;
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
        for (const linkedType of wildcard.linked.peek()) {
          const other = linkedType.wildcard;
          if (seen.has(other)) continue;
          seen.add(other);
          const source = other.direct.peek();
          if (source.isSome() && !this.heldIn(source.value.value())) return Some(new ValueConnection(linkedType, source.value.value()));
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
  if (!first.hasUnconnectedWildcard()) return Some(first);
  const later = sources.slice(1).find((source) => !source.hasUnconnectedWildcard());
  return Some(later ?? first);
}
