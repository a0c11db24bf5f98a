import { runWithOwner } from "solid-js";

/** Runs fn with no reactive owner and no listener: nothing it makes is tied to the caller. */
export function detached<T>(fn: () => T): T {
  return runWithOwner(null, fn) as T;
}
