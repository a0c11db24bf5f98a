// When a connection that failed to open, or dropped after opening, is tried again. Each package
// names its own rule; the keyed connections apply it.

export interface AttemptEnd {
  /** The attempt had connected before it ended (a drop, not a failure to open). */
  wasConnected: boolean;
  /** Retries started since the last connect the package asked for. */
  retries: number;
}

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
