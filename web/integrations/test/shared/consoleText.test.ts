import { describe, expect, it } from "vitest";
import { consoleText } from "../../src/shared/consoleText";

describe("peer text on the console", () => {
  it.each([
    ["a short text as it is", "hello", 10, "hello"],
    ["a long text cut, with the rest counted", "x".repeat(2_015), 10, `${"x".repeat(10)}… (2,005 more characters)`],
    ["an object as JSON", { a: [1, 2] }, 100, '{"a":[1,2]}'],
    ["an object's JSON cut too", { a: "y".repeat(50) }, 10, '{"a":"yyyy… (48 more characters)'],
    ["binary data by its size", new ArrayBuffer(3), 10, "[3 bytes]"],
  ])("%s", (_case, value, chars, text) => {
    expect(consoleText(value, chars)).toBe(text);
  });
});
