import { describe, expect, it } from "vitest";
import { createPrintLog } from "../../src/editor/panels/printLog";

const limits = { shownChars: 10, heldChars: 100, entryCost: 5 };
const at = new Date(0);

describe("the print log", () => {
  it.each([
    ["a short text is shown and held whole", "hello", "hello", "hello"],
    ["a long one shows its beginning and holds the whole", "abcdefghijklmnop", "abcdefghij", "abcdefghijklmnop"],
    ["a beginning never ends inside a surrogate pair", "123456789\u{1F600}x", "123456789", "123456789\u{1F600}x"],
    ["a text past the whole budget is held as its beginning only", "x".repeat(200), "x".repeat(10), "x".repeat(10)],
  ])("%s", (_case, text, shown, held) => {
    const log = createPrintLog(limits);
    const entry = log.add(text, at);
    expect([entry.shown, entry.text, entry.length]).toEqual([shown, held, text.length]);
    expect(log.holdsWhole(entry)).toBe(held === text);
  });

  it("lets the oldest entries go once the held texts pass the budget, newest first", () => {
    const log = createPrintLog(limits);
    for (let i = 0; i < 10; i++) log.add(`${i}`.repeat(20), at);
    // Each costs 25: four fit in 100.
    expect(log.size()).toBe(4);
    expect([0, 1, 2, 3].map((i) => log.newest(i).text[0])).toEqual(["9", "8", "7", "6"]);
    expect([...log.entries()].map((e) => e.text[0])).toEqual(["6", "7", "8", "9"]);
    log.add("x".repeat(94), at);
    expect([...log.entries()].map((e) => e.text[0])).toEqual(["x"]);
    log.clear();
    expect(log.size()).toBe(0);
  });

  it("keeps a long stream of small prints within the budget", () => {
    const log = createPrintLog({ shownChars: 1_000, heldChars: 64 * 5_000, entryCost: 64 });
    for (let i = 0; i < 100_000; i++) log.add("", at);
    expect(log.size()).toBe(5_000);
    expect([...log.entries()]).toHaveLength(5_000);
  });
});
