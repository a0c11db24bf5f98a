import { LazySignal } from "./lazySignal";

/**
 * A map whose readers are told of any change to it: one signal for the whole map, made on the
 * first reactive read. For small maps that are read whole or by key rarely watched, this is
 * far lighter than a signal per key.
 */
export class VersionedMap<K, V> implements ReadonlyMap<K, V> {
  private readonly entriesMap = new Map<K, V>();
  private readonly version = new LazySignal(0);

  get size(): number {
    this.version.get();
    return this.entriesMap.size;
  }

  get(key: K): V | undefined {
    this.version.get();
    return this.entriesMap.get(key);
  }

  has(key: K): boolean {
    this.version.get();
    return this.entriesMap.has(key);
  }

  set(key: K, value: V): this {
    this.entriesMap.set(key, value);
    this.changed();
    return this;
  }

  delete(key: K): boolean {
    const deleted = this.entriesMap.delete(key);
    if (deleted) this.changed();
    return deleted;
  }

  forEach(callback: (value: V, key: K, map: ReadonlyMap<K, V>) => void): void {
    this.version.get();
    this.entriesMap.forEach((value, key) => callback(value, key, this));
  }

  keys(): MapIterator<K> {
    this.version.get();
    return this.entriesMap.keys();
  }

  values(): MapIterator<V> {
    this.version.get();
    return this.entriesMap.values();
  }

  entries(): MapIterator<[K, V]> {
    this.version.get();
    return this.entriesMap.entries();
  }

  [Symbol.iterator](): MapIterator<[K, V]> {
    return this.entries();
  }

  private changed(): void {
    this.version.set(this.version.peek() + 1);
  }
}
