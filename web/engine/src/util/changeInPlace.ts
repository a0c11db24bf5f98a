import { $PROXY, batch } from "solid-js";

/**
 * Changes a list or record in place so that whoever watches it sees the change, however it was
 * reached. A variable keeps its value in a store, which wraps the value's lists and records the
 * first time it reads them; a change made through that wrapper reaches the store's readers, a
 * change made to the bare object does not. So the change goes through the wrapper, in one batch,
 * when the object has one, and straight to the object when no store has ever read it.
 */
export function changeInPlace<T extends object>(value: T, change: (value: T) => void): void {
  const wrapped = (value as T & { [$PROXY]?: T })[$PROXY];
  if (wrapped === undefined) change(value);
  else batch(() => change(wrapped));
}
