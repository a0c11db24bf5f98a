import type { Timers } from "./saveRequest";

export const FLASH_MS = 200;

export interface RunFlash {
  /** The node has just started to run: the flash shows, or goes on showing. */
  ran(): void;
  dispose(): void;
}

/**
 * A node view's flash while its node runs: on at each run, off `ms` after the latest one.
 * One timer per view at most, however often the node runs: a node that runs thousands of times
 * a second must not leave a timer behind for every run.
 */
export function createRunFlash(
  setShown: (shown: boolean) => void,
  timers: Timers = globalThis,
  now: () => number = () => performance.now(),
  ms = FLASH_MS,
): RunFlash {
  let lastRan = 0;
  let timer: unknown;
  const end = (): void => {
    const left = lastRan + ms - now();
    if (left > 0) {
      timer = timers.setTimeout(end, left);
      return;
    }
    timer = undefined;
    setShown(false);
  };
  return {
    ran() {
      lastRan = now();
      setShown(true);
      timer ??= timers.setTimeout(end, ms);
    },
    dispose() {
      if (timer !== undefined) timers.clearTimeout(timer);
      timer = undefined;
    },
  };
}
