// The sounds started from local files, by the ID the graph gave them. A newer sound under
// an ID takes the entry over; the replaced one plays on untracked.
export interface PlayingTable<E> {
  get(id: string): E | undefined;
  set(id: string, element: E): void;
  /** Removes the entry only while it still holds this element, so the end of a replaced sound leaves its successor stoppable. */
  removeOwn(id: string, element: E): void;
  all(): Iterable<E>;
}

export function createPlayingTable<E>(): PlayingTable<E> {
  const byId = new Map<string, E>();
  return {
    get: (id) => byId.get(id),
    set: (id, element) => void byId.set(id, element),
    removeOwn(id, element) {
      if (byId.get(id) === element) byId.delete(id);
    },
    all: () => byId.values(),
  };
}
