// Connection attempts started in the background, a few at a time: a long stored list connects
// in turn instead of opening every socket at once while the editor is still coming up.
import type { KeyedConnections } from "./connection/keyedConnections";

export interface AttemptQueue {
  /** Queues an attempt; it starts once fewer than the queue's limit are running. */
  add(attempt: () => Promise<void>): void;
}

/** `concurrency` attempts at most run at once; the first start waits for the next task, after start-up's own work. */
export function createAttemptQueue(concurrency: number): AttemptQueue {
  const waiting: (() => Promise<void>)[] = [];
  let next = 0;
  let running = 0;
  let scheduled = false;

  const pump = () => {
    scheduled = false;
    while (running < concurrency && next < waiting.length) {
      const attempt = waiting[next];
      waiting[next++] = noAttempt;
      running++;
      void attempt()
        .catch(() => undefined)
        .finally(() => {
          running--;
          pump();
        });
    }
    if (next === waiting.length) {
      waiting.length = 0;
      next = 0;
    }
  };

  return {
    add(attempt) {
      waiting.push(attempt);
      if (scheduled) return;
      scheduled = true;
      setTimeout(pump, 0);
    },
  };
}

const noAttempt = () => Promise.resolve();

/** Stored entries connected at start-up, in list order; the rest wait for their "Connect". */
export const startupConnectLimit = 100;
/** Start-up attempts running at once. */
export const startupConcurrency = 8;

export const notStartedReason = `Not connected at start-up: only the first ${startupConnectLimit} listed are`;

/**
 * Start-up over a stored list: the first `startupConnectLimit` entries are connected in the
 * background, a few at a time; `leave` is called at once for the rest. So no list is long
 * enough to keep the editor from opening.
 */
function connectStoredList<T>(items: readonly T[], connect: (item: T) => Promise<void>, leave: (item: T) => void): void {
  const queue = createAttemptQueue(startupConcurrency);
  items.forEach((item, index) => {
    if (index < startupConnectLimit) queue.add(() => connect(item));
    else leave(item);
  });
}

/**
 * Start-up over a package's stored keys: each is listed at once as it was stored, waiting, and
 * the first ones are connected with `connect` as their turn comes; the rest show why they are
 * not. A key removed, added again or connected from the panel while it waited is left as it is.
 */
export function connectStoredKeys<Key, Socket>(
  connections: KeyedConnections<Key, Socket>,
  keys: Iterable<Key>,
  connect: (key: Key) => Promise<void> = (key) => connections.connect(key),
): void {
  const queued = new Map<Key, unknown>();
  for (const key of keys) queued.set(key, connections.markWaiting(key));
  const untouched = (key: Key) => connections.states.get(key) === queued.get(key);
  connectStoredList(
    [...queued.keys()],
    (key) => (untouched(key) ? connect(key) : Promise.resolve()),
    (key) => {
      if (untouched(key)) connections.disconnect(key, notStartedReason);
    },
  );
}
