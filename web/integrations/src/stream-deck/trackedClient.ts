// Which connected client is the Stream Deck: the first to connect while none is tracked. When
// it leaves, the client connected longest among those still there takes over, so a plugin that
// reconnected while its old connection lingered is heard again.
export interface TrackedClient {
  /** The tracked client's id, or null. */
  readonly tracked: number | null;
  connected(client: number): void;
  disconnected(client: number): void;
}

export function createTrackedClient(onChange: (tracked: number | null) => void): TrackedClient {
  const present: number[] = []; // in order of connection
  let tracked: number | null = null;
  const set = (next: number | null) => {
    if (next === tracked) return;
    tracked = next;
    onChange(next);
  };
  return {
    get tracked() {
      return tracked;
    },
    connected(client) {
      if (!present.includes(client)) present.push(client);
      if (tracked === null) set(client);
    },
    disconnected(client) {
      const index = present.indexOf(client);
      if (index >= 0) present.splice(index, 1);
      if (client === tracked) set(present[0] ?? null);
    },
  };
}
