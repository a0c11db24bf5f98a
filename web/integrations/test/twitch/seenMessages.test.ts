import { describe, expect, it } from "vitest";
import { createSeenMessages } from "../../src/twitch/seenMessages";

describe("the seen message ids", () => {
  it("drop a repeat within the window and let it through once the id has aged out", () => {
    let now = 0;
    const seen = createSeenMessages({ windowMs: 1000, maxIds: 100, now: () => now });
    expect([seen.firstSeen("a"), seen.firstSeen("b"), seen.firstSeen("a")]).toEqual([true, true, false]);
    now = 999;
    expect(seen.firstSeen("a")).toBe(false);
    now = 1000;
    expect([seen.firstSeen("a"), seen.firstSeen("b")]).toEqual([true, true]);
  });

  it("keep at most the newest ids when many arrive at once", () => {
    const seen = createSeenMessages({ windowMs: 60_000, maxIds: 3, now: () => 0 });
    for (const id of ["1", "2", "3", "4"]) seen.firstSeen(id);
    // "1" was forgotten to make room; the three newest are still known.
    expect(["2", "3", "4"].map((id) => seen.firstSeen(id))).toEqual([false, false, false]);
    expect(seen.firstSeen("1")).toBe(true);
  });
});
