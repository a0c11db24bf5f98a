// The waits between a chat client's connection attempts: the first after a good session was
// lost is the shortest; each attempt that fails (refused, or never logged in) waits longer.

export interface BackoffPolicy {
  firstMs: number;
  factor: number;
  maxMs: number;
}

export const chatBackoffPolicy: BackoffPolicy = { firstMs: 1_000, factor: 1.5, maxMs: 30_000 };

export interface Backoff {
  /** The wait before the next attempt; the one after it is longer, up to the maximum. */
  next(): number;
  /** Starts again from the first wait (a session was good). */
  reset(): void;
}

export function createBackoff(policy: BackoffPolicy = chatBackoffPolicy): Backoff {
  let wait = policy.firstMs;
  return {
    next() {
      const current = wait;
      wait = Math.min(policy.maxMs, wait * policy.factor);
      return current;
    },
    reset() {
      wait = policy.firstMs;
    },
  };
}
