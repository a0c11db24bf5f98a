import { ReactiveSet } from "@solid-primitives/set";

/**
 * A reactive set that counts how often each member was added. A member stays until it
 * has been removed as often as it was added, so two records of the same value (two links
 * between the same pair of type objects) keep it alive independently.
 */
export class CountedSet<T> implements Iterable<T> {
  private readonly members = new ReactiveSet<T>();
  private readonly counts = new Map<T, number>();

  add(value: T): void {
    const count = this.counts.get(value) ?? 0;
    this.counts.set(value, count + 1);
    if (count === 0) this.members.add(value);
  }

  /** Removes one record of the value; false when there was none. */
  remove(value: T): boolean {
    const count = this.counts.get(value);
    if (count === undefined) return false;
    if (count > 1) {
      this.counts.set(value, count - 1);
    } else {
      this.counts.delete(value);
      this.members.delete(value);
    }
    return true;
  }

  has(value: T): boolean {
    return this.members.has(value);
  }

  /** Number of records of the value (not reactive). */
  count(value: T): number {
    return this.counts.get(value) ?? 0;
  }

  get size(): number {
    return this.members.size;
  }

  [Symbol.iterator](): Iterator<T> {
    return this.members[Symbol.iterator]();
  }
}
