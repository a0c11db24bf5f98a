import { LazySignal } from "./lazySignal";

/**
 * A reactive set that counts how often each member was added. A member stays until it
 * has been removed as often as it was added, so two records of the same value (two links
 * between the same pair of type objects) keep it alive independently.
 *
 * Readers take the set as a whole (its members, its size), so one signal for any change of
 * membership serves them; it and the map are made on first need, since most sets stay empty.
 */
export class CountedSet<T> implements Iterable<T> {
  private counts: Map<T, number> | undefined;
  private readonly membership = new LazySignal(0);

  add(value: T): void {
    const counts = (this.counts ??= new Map());
    const count = counts.get(value) ?? 0;
    counts.set(value, count + 1);
    if (count === 0) this.changed();
  }

  /** Removes one record of the value; false when there was none. */
  remove(value: T): boolean {
    const count = this.counts?.get(value);
    if (count === undefined) return false;
    if (count > 1) {
      this.counts!.set(value, count - 1);
    } else {
      this.counts!.delete(value);
      this.changed();
    }
    return true;
  }

  has(value: T): boolean {
    this.membership.get();
    return this.counts?.has(value) ?? false;
  }

  /** Number of records of the value (not reactive). */
  count(value: T): number {
    return this.counts?.get(value) ?? 0;
  }

  get size(): number {
    this.membership.get();
    return this.counts?.size ?? 0;
  }

  [Symbol.iterator](): Iterator<T> {
    this.membership.get();
    return (this.counts ?? noCounts).keys() as Iterator<T>;
  }

  private changed(): void {
    this.membership.set(this.membership.peek() + 1);
  }
}

const noCounts: ReadonlyMap<never, number> = new Map<never, number>();
