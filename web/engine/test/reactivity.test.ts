import { createMemo, createRoot, createSignal } from "solid-js";
import { describe, expect, it } from "vitest";

// If the server build of solid-js is resolved, memos never recompute and every
// reactive part of the engine silently stops working under test.
describe("test environment", () => {
  it("runs Solid's reactive build", () => {
    createRoot((dispose) => {
      const [count, setCount] = createSignal(1);
      const doubled = createMemo(() => count() * 2);
      setCount(5);
      expect(doubled()).toBe(10);
      dispose();
    });
  });
});
