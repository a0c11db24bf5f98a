import { describe, expect, it } from "vitest";
import { placeHint } from "../src/hints/hintPlacement";

const window = { width: 800, height: 600 };
const hint = { width: 100, height: 30 };

describe("hint placement", () => {
  it.each([
    ["centred below an element with room", { x: 200, y: 100, width: 20, height: 20 }, hint, { x: 160, y: 124 }],
    ["above an element at the window's bottom", { x: 200, y: 570, width: 20, height: 20 }, hint, { x: 160, y: 536 }],
    ["pushed in from the left edge", { x: 0, y: 100, width: 20, height: 20 }, hint, { x: 4, y: 124 }],
    ["pushed in from the right edge", { x: 790, y: 100, width: 10, height: 20 }, hint, { x: 696, y: 124 }],
    // An element as tall as the window: neither side has room, so the hint overlaps it, inside the window.
    ["inside the window beside a full-height element", { x: 300, y: 0, width: 20, height: 600 }, hint, { x: 260, y: 566 }],
    [
      "with its top-left corner inside when wider than the window",
      { x: 300, y: 100, width: 20, height: 20 },
      { width: 900, height: 30 },
      { x: 4, y: 124 },
    ],
  ])("%s", (_, anchor, size, expected) => {
    expect(placeHint(anchor, size, window)).toEqual(expected);
  });
});
