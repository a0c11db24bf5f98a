// What a settings panel shows when one of its actions (enable, connect, add) fails: the
// action's error text, kept under the item it acted on until that item's next attempt.
import { ReactiveMap } from "@solid-primitives/map";

export interface ActionFailures {
  /** The failure of the item's last attempt, or undefined; reactive. */
  failure(key: string): string | undefined;
  /** Runs the action; a failure is kept instead of thrown, so the returned promise never rejects. */
  attempt(key: string, action: () => Promise<unknown>): Promise<void>;
}

export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function createActionFailures(): ActionFailures {
  const failures = new ReactiveMap<string, string>();
  return {
    failure: (key) => failures.get(key),
    async attempt(key, action) {
      failures.delete(key);
      try {
        await action();
      } catch (error) {
        failures.set(key, errorText(error));
      }
    },
  };
}
