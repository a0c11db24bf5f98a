import { WatchableFields } from "./watchableFields";

/**
 * A map whose readers are told of any change to it: one signal for the whole map, made on the
 * first reactive read. For small maps that are read whole or by key rarely watched, this is
 * far lighter than a signal per key.
 */
export class VersionedMap<K, V> extends WatchableFields implements ReadonlyMap<K, V> {
  private readonly entriesMap = new Map<K, V>();
  private version = 0;

  get size(): number {
    this.watched("entries", this.version);
    return this.entriesMap.size;
  }

  get(key: K): V | undefined {
    this.watched("entries", this.version);
    return this.entriesMap.get(key);
  }

  has(key: K): boolean {
    this.watched("entries", this.version);
    return this.entriesMap.has(key);
  }

  set(key: K, value: V): this {
    this.entriesMap.set(key, value);
    this.entriesChanged();
    return this;
  }

  delete(key: K): boolean {
    const deleted = this.entriesMap.delete(key);
    if (deleted) this.entriesChanged();
    return deleted;
  }

  forEach(callback: (value: V, key: K, map: ReadonlyMap<K, V>) => void): void {
    this.watched("entries", this.version);
    this.entriesMap.forEach((value, key) => callback(value, key, this));
  }

  keys(): MapIterator<K> {
    this.watched("entries", this.version);
    return this.entriesMap.keys();
  }

  values(): MapIterator<V> {
    this.watched("entries", this.version);
    return this.entriesMap.values();
  }

  entries(): MapIterator<[K, V]> {
    this.watched("entries", this.version);
    return this.entriesMap.entries();
  }

  [Symbol.iterator](): MapIterator<[K, V]> {
    return this.entries();
  }

  private entriesChanged(): void {
    this.changed("entries", ++this.version);
  }
}
