import { createComputed, createSignal, onCleanup, untrack, type Accessor } from "solid-js";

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
  // Once a change has asked for a frame, `read` is not followed until that frame reads it
  // afresh: the writes in between then cost the writer nothing here.
  const [following, setFollowing] = createSignal(true);
  let frame: number | undefined;
  // The first pass, and the pass that starts following again, only subscribe.
  let subscribing = true;
  createComputed(() => {
    if (!following()) return;
    read();
    if (subscribing) {
      subscribing = false;
      return;
    }
    setFollowing(false);
    frame = frames.requestAnimationFrame(() => {
      frame = undefined;
      setShown(() => untrack(read));
      subscribing = true;
      setFollowing(true);
    });
  });
  onCleanup(() => {
    if (frame !== undefined) frames.cancelAnimationFrame(frame);
  });
  return shown;
}
