import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createRunFlash, FLASH_MS } from "../../src/editor/runFlash";

describe("run flash", () => {
  let shown: boolean[] = [];
  const flash = () =>
    createRunFlash(
      (on) => void shown.push(on),
      globalThis,
      () => Date.now(),
    );

  beforeEach(() => {
    vi.useFakeTimers();
    shown = [];
  });
  afterEach(() => vi.useRealTimers());

  it("keeps one timer however often the node runs, and ends FLASH_MS after the latest run", () => {
    const f = flash();
    // Ten runs a millisecond for 100 ms, the latest at the end.
    for (let ms = 0; ms < 100; ms++) {
      vi.advanceTimersByTime(1);
      for (let i = 0; i < 10; i++) f.ran();
    }
    expect(vi.getTimerCount()).toBe(1);
    // The first run's FLASH_MS has passed, the latest run's not yet.
    vi.advanceTimersByTime(FLASH_MS - 1);
    expect(shown.at(-1)).toBe(true);
    vi.advanceTimersByTime(1);
    expect(shown.at(-1)).toBe(false);
    expect(shown.filter((on) => !on)).toHaveLength(1);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("flashes again on a later run, and leaves no timer once disposed", () => {
    const f = flash();
    f.ran();
    vi.advanceTimersByTime(FLASH_MS);
    f.ran();
    expect(shown).toEqual([true, false, true]);
    f.dispose();
    expect(vi.getTimerCount()).toBe(0);
  });
});
