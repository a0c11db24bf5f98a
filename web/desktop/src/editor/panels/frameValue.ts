import { createComputed, createSignal, on, onCleanup, untrack, type Accessor } from "solid-js";

export interface FrameScheduler {
  requestAnimationFrame(callback: () => void): number;
  cancelAnimationFrame(handle: number): void;
}

/**
 * Follows `read` but hands on at most one new value per frame, the latest one. A graph may write
 * a variable thousands of times a second; updating its editor (text, attributes, a JSON dump) on
 * every write cost far more than the write itself, and nobody sees more than one per frame.
 * Every change is handed on, even one that keeps the same object (a list changed in place).
 */
export function createFrameValue<T>(read: () => T, frames: FrameScheduler = globalThis): Accessor<T> {
  const [shown, setShown] = createSignal<T>(untrack(read), { equals: false });
  let latest: T;
  let frame: number | undefined;
  createComputed(
    on(
      read,
      (value) => {
        latest = value;
        frame ??= frames.requestAnimationFrame(() => {
          frame = undefined;
          setShown(() => latest);
        });
      },
      { defer: true },
    ),
  );
  onCleanup(() => {
    if (frame !== undefined) frames.cancelAnimationFrame(frame);
  });
  return shown;
}
