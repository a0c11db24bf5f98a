import { describe, expect, it } from "vitest";
import { createComputed, createRoot, createSignal, untrack } from "solid-js";
import { createMutable } from "solid-js/store";
import { createFrameValue, type FrameScheduler } from "../../src/editor/panels/frameValue";

/** Frames that run only when the test says so. */
function manualFrames() {
  let next = 1;
  const pending = new Map<number, () => void>();
  const frames: FrameScheduler = {
    requestAnimationFrame: (callback) => {
      pending.set(next, callback);
      return next++;
    },
    cancelAnimationFrame: (handle) => void pending.delete(handle),
  };
  const runFrame = () => {
    const callbacks = [...pending.values()];
    pending.clear();
    for (const callback of callbacks) callback();
  };
  return { frames, runFrame, pending: () => pending.size };
}

describe("a value shown once per frame", () => {
  it("costs the writer nothing after the first write of a frame, shows the latest at the frame, and follows again after it", () => {
    const { frames, runFrame, pending } = manualFrames();
    const [value, setValue] = createSignal(0);
    let reads = 0;
    const { shown, dispose } = createRoot((dispose) => ({
      shown: createFrameValue(() => (reads++, value()), frames),
      dispose,
    }));
    reads = 0;
    for (let i = 1; i <= 1000; i++) setValue(i);
    expect(reads).toBeLessThanOrEqual(1);
    expect(shown()).toBe(0);
    expect(pending()).toBe(1);
    runFrame();
    expect(shown()).toBe(1000);
    // Nothing changed since: no frame is asked for.
    expect(pending()).toBe(0);
    setValue(1001);
    runFrame();
    expect(shown()).toBe(1001);
    setValue(1002);
    dispose();
    expect(pending()).toBe(0);
  });

  it("hands on a list changed in place", () => {
    const { frames, runFrame } = manualFrames();
    const store = createMutable({ list: [1] });
    const handedOn: number[][] = [];
    const dispose = createRoot((dispose) => {
      const shown = createFrameValue(() => {
        // A deep read, as editors of lists make.
        store.list.forEach(() => undefined);
        return store.list;
      }, frames);
      // The same object each time: what counts is that each change is handed on.
      createComputed(() => {
        const list = shown();
        untrack(() => handedOn.push([...list]));
      });
      return dispose;
    });
    store.list.push(2);
    runFrame();
    store.list.push(3);
    runFrame();
    expect(handedOn).toEqual([[1], [1, 2], [1, 2, 3]]);
    dispose();
  });
});
