import { getListener, getOwner, onCleanup, untrack } from "solid-js";

export interface EventBus<T> {
  /** Adds a listener; the returned remover also runs when the current reactive owner is cleaned up. */
  listen(fn: (value: T) => void): () => void;
  /** Calls every listener with the value, in the order they were added. */
  emit(value: T): void;
  clear(): void;
}

export function createEventBus<T>(): EventBus<T> {
  // Replaced, never changed, when a listener comes or goes: an emission walks the list it
  // started with, and emissions (one per event, often) copy nothing.
  let listeners: readonly { fn: (value: T) => void }[] = [];
  const callAll = (value: T) => {
    const current = listeners;
    for (let at = 0; at < current.length; at++) current[at]!.fn(value);
  };
  const bus: EventBus<T> = {
    listen(fn) {
      const entry = { fn };
      listeners = [...listeners, entry];
      const remove = () => void (listeners = listeners.filter((other) => other !== entry));
      if (getOwner()) onCleanup(remove);
      return remove;
    },
    emit(value) {
      // Listeners must not subscribe whatever computation happens to emit.
      if (getListener() === null) callAll(value);
      else untrack(() => callAll(value));
    },
    clear() {
      listeners = [];
    },
  };
  if (getOwner()) onCleanup(bus.clear);
  return bus;
}
