import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Core } from "@kestrolune/engine";
import { createAutosave } from "../src/app/autosave";

describe("the autosave", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setup() {
    const core = new Core();
    const writes: string[] = [];
    const store = { getItem: () => null, setItem: (_k: string, v: string) => void writes.push(JSON.parse(v).name), removeItem: () => {} };
    return { core, writes, autosave: createAutosave(core, store, 500) };
  }

  it("writes the first request at once and the last of a burst at the window's end", () => {
    const { core, writes, autosave } = setup();
    core.project.name = "a";
    autosave.save();
    expect(writes).toEqual(["a"]);
    vi.advanceTimersByTime(100);
    core.project.name = "b";
    autosave.save();
    vi.advanceTimersByTime(100);
    core.project.name = "c";
    autosave.save();
    expect(writes).toEqual(["a"]);
    vi.advanceTimersByTime(300);
    expect(writes).toEqual(["a", "c"]);
    vi.advanceTimersByTime(1000);
    expect(writes).toEqual(["a", "c"]);
    autosave.save();
    expect(writes).toEqual(["a", "c", "c"]);
  });

  it("writes nothing while saving is off, and flushes a pending request on dispose", () => {
    const { core, writes, autosave } = setup();
    core.project.disableSave = true;
    autosave.save();
    expect(writes).toEqual([]);
    core.project.disableSave = false;
    autosave.save();
    core.project.name = "last";
    autosave.save();
    autosave.dispose();
    expect(writes).toEqual(["last"]);
  });
});
