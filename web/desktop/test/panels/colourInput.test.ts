import { describe, expect, it } from "vitest";
import { colourInputValue } from "../../src/editor/panels/colourInput";

describe("a tint in a colour input", () => {
  it.each([
    ["#FFF", "#ffffff"],
    ["#a1c", "#aa11cc"],
    ["#4A5B6C", "#4a5b6c"],
    ["#12345", "#12345"],
    ["red", "red"],
  ])("%s shows as %s", (tint, shown) => {
    expect(colourInputValue(tint)).toBe(shown);
  });
});
