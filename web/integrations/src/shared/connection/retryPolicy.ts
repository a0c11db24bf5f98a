// When a connection that failed to open, or dropped after opening, is tried again. Each package
// names its own rule; the keyed connections apply it.

export interface AttemptEnd {
  /** The attempt had connected before it ended (a drop, not a failure to open). */
  wasConnected: boolean;
  /** Retries started since the last connect the package asked for. */
  retries: number;
  /**
   * Retries started since that connect or since a connection ended that had held for
   * `steadyConnectionMs`, whichever came last.
   */
  retriesInRow: number;
}

/**
 * How long a connection must have held for its end to start the waits afresh: a peer that
 * accepts and drops at once is not a good session, and is retried with the growing wait.
 */
export const steadyConnectionMs = 30_000;

/** The delay before the next attempt, or undefined for none. */
export type RetryPolicy = (end: AttemptEnd) => number | undefined;

/** Nothing is tried again; the user connects anew. */
export const noRetry: RetryPolicy = () => undefined;

/** Every failed attempt and every drop is tried again after the same delay, without end. */
export const retryEvery =
  (delayMs: number): RetryPolicy =>
  () =>
    delayMs;

/** A drop after opening reopens once, at once; a failed attempt and a second drop are left. */
export const reopenOnceAfterDrop: RetryPolicy = ({ wasConnected, retries }) => (wasConnected && retries === 0 ? 0 : undefined);

/** Every drop after connecting is reopened after the delay, without end; a failed attempt is left. */
export const reopenAfterDrop =
  (delayMs: number): RetryPolicy =>
  ({ wasConnected }) =>
    wasConnected ? delayMs : undefined;

export interface GrowingDelay {
  firstMs: number;
  factor: number;
  maxMs: number;
}

/**
 * Tried again without end: the first wait after a first failure or the drop of a connection that
 * held, each retry in a row that fails or drops early waiting `factor` times longer, up to the
 * maximum.
 */
export const retryGrowing =
  ({ firstMs, factor, maxMs }: GrowingDelay): RetryPolicy =>
  ({ retriesInRow }) =>
    Math.min(maxMs, firstMs * factor ** retriesInRow);

/** The policy, once the key has held a connection since the package asked; a first attempt that fails is left. */
export const onceConnected =
  (policy: RetryPolicy): RetryPolicy =>
  (end) =>
    end.wasConnected || end.retries > 0 ? policy(end) : undefined;
