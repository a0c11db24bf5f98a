import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createSaveRequest } from "../../src/editor/saveRequest";

describe("save request", () => {
  let project = "v0";
  let disabled = false;
  let writes: string[] = [];
  const target = { serialize: () => (disabled ? null : project), write: (text: string) => void writes.push(text) };

  beforeEach(() => {
    vi.useFakeTimers();
    project = "v0";
    disabled = false;
    writes = [];
  });
  afterEach(() => vi.useRealTimers());

  it("three requests 100 ms apart with no change in between write once", () => {
    const save = createSaveRequest(target);
    save();
    vi.advanceTimersByTime(100);
    save();
    vi.advanceTimersByTime(100);
    save();
    vi.advanceTimersByTime(2000);
    expect(writes).toEqual(["v0"]);
  });

  it("the last edit of a burst lands at the end of the window", () => {
    const save = createSaveRequest(target);
    project = "a";
    save();
    for (const text of ["ab", "abc", "abcd"]) {
      vi.advanceTimersByTime(100);
      project = text;
      save();
    }
    expect(writes).toEqual(["a"]);
    vi.advanceTimersByTime(300);
    expect(writes).toEqual(["a", "abcd"]);
    vi.advanceTimersByTime(2000);
    expect(writes).toEqual(["a", "abcd"]);
  });

  it("a request after the window writes again at once", () => {
    const save = createSaveRequest(target);
    save();
    vi.advanceTimersByTime(600);
    project = "v1";
    save();
    expect(writes).toEqual(["v0", "v1"]);
  });

  it("writes nothing while saving is switched off, not even at the window's end", () => {
    const save = createSaveRequest(target);
    disabled = true;
    save();
    project = "v1";
    save();
    vi.advanceTimersByTime(1000);
    save.flush();
    expect(writes).toEqual([]);
  });

  it("flush writes a pending change now, and only a change", () => {
    const save = createSaveRequest(target);
    save();
    project = "v1";
    save();
    save.flush();
    expect(writes).toEqual(["v0", "v1"]);
    save.flush();
    vi.advanceTimersByTime(1000);
    expect(writes).toEqual(["v0", "v1"]);
  });

  it("writes nothing after it is disposed", () => {
    const save = createSaveRequest(target);
    save();
    project = "v1";
    save();
    save.dispose();
    vi.advanceTimersByTime(1000);
    save();
    expect(writes).toEqual(["v0"]);
  });
});
