import { getOwner, onCleanup, untrack } from "solid-js";

export interface EventBus<T> {
  /** Adds a listener; the returned remover also runs when the current reactive owner is cleaned up. */
  listen(fn: (value: T) => void): () => void;
  /** Calls every listener with the value, in the order they were added. */
  emit(value: T): void;
  clear(): void;
}

export function createEventBus<T>(): EventBus<T> {
  const listeners = new Set<{ fn: (value: T) => void }>();
  const bus: EventBus<T> = {
    listen(fn) {
      const entry = { fn };
      listeners.add(entry);
      const remove = () => void listeners.delete(entry);
      if (getOwner()) onCleanup(remove);
      return remove;
    },
    emit(value) {
      // Listeners must not subscribe whatever computation happens to emit.
      untrack(() => {
        for (const entry of [...listeners]) entry.fn(value);
      });
    },
    clear() {
      listeners.clear();
    },
  };
  if (getOwner()) onCleanup(bus.clear);
  return bus;
}
