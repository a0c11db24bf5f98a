/**
 * Runs `load` at most once: the first call starts it, and every call (the first included)
 * awaits the same result. A failure is kept like a success; nothing is retried.
 */
export function lazyOnce<T>(load: () => Promise<T>): () => Promise<T> {
  let pending: Promise<T> | undefined;
  return () => (pending ??= load());
}
