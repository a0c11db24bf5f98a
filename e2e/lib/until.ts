// The one wait of the end-to-end tests and benchmarks for what the application, a peer or a
// process does on its own time: Vitest's waitFor, polling a probe until its value is accepted.
import { vi } from "vitest";

/**
 * Polls `probe` every `intervalMs` until `done` accepts its value and returns that value. A probe
 * that throws (a page in the middle of loading) is asked again; when time runs out, the last value
 * or error is what the failure says.
 */
export function until<T>(
  probe: () => T | Promise<T>,
  done: (value: T) => boolean,
  what: string,
  timeoutMs = 10_000,
  intervalMs = 50,
): Promise<T> {
  return vi.waitFor(
    async () => {
      let value: T;
      try {
        value = await probe();
      } catch (error) {
        throw new Error(`timed out waiting for ${what}: ${String(error)}`);
      }
      if (!done(value)) throw new Error(`timed out waiting for ${what}; last value ${JSON.stringify(value)}`);
      return value;
    },
    { timeout: timeoutMs, interval: intervalMs },
  );
}
