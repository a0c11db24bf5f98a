import { ReactiveSet } from "@solid-primitives/set";
import { getListener } from "solid-js";

/**
 * A reactive set that counts how often each member was added. A member stays until it
 * has been removed as often as it was added, so two records of the same value (two links
 * between the same pair of type objects) keep it alive independently.
 */
export class CountedSet<T> implements Iterable<T> {
  // Most sets stay empty and unwatched for life, so both are made on first need.
  private membersSet: ReactiveSet<T> | undefined;
  private counts: Map<T, number> | undefined;

  add(value: T): void {
    const counts = (this.counts ??= new Map());
    const count = counts.get(value) ?? 0;
    counts.set(value, count + 1);
    if (count === 0) this.members().add(value);
  }

  /** Removes one record of the value; false when there was none. */
  remove(value: T): boolean {
    const count = this.counts?.get(value);
    if (count === undefined) return false;
    if (count > 1) {
      this.counts!.set(value, count - 1);
    } else {
      this.counts!.delete(value);
      this.members().delete(value);
    }
    return true;
  }

  has(value: T): boolean {
    return this.watched()?.has(value) ?? false;
  }

  /** Number of records of the value (not reactive). */
  count(value: T): number {
    return this.counts?.get(value) ?? 0;
  }

  get size(): number {
    return this.watched()?.size ?? 0;
  }

  [Symbol.iterator](): Iterator<T> {
    return (this.watched() ?? noMembers)[Symbol.iterator]() as Iterator<T>;
  }

  private members(): ReactiveSet<T> {
    return (this.membersSet ??= new ReactiveSet<T>());
  }

  /** The members for a read; a reactive reader needs the set to subscribe to, even while empty. */
  private watched(): ReactiveSet<T> | undefined {
    return this.membersSet ?? (getListener() !== null ? this.members() : undefined);
  }
}

const noMembers: ReadonlySet<never> = new Set<never>();
