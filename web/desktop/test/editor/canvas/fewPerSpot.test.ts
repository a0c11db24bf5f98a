import { describe, expect, it } from "vitest";
import { fewPerSpot } from "../../../src/editor/canvas/fewPerSpot";

type Item = { id: number; at?: { x: number; y: number } };
const ids = (items: Item[], most: number) => fewPerSpot(items, (item) => item.at, most).map((item) => item.id);

describe("items kept per spot", () => {
  it.each([
    { name: "all on one spot keep the last ones", items: [0, 1, 2, 3].map((id) => ({ id, at: { x: 0, y: 0 } })), kept: [2, 3] },
    {
      name: "a few units apart is one spot",
      items: [
        { id: 0, at: { x: 0, y: 0 } },
        { id: 1, at: { x: 3, y: 5 } },
        { id: 2, at: { x: 7.5, y: 7.5 } },
      ],
      kept: [1, 2],
    },
    {
      name: "a spot's width apart, or either side of zero, are different spots",
      items: [
        { id: 0, at: { x: 0, y: 0 } },
        { id: 1, at: { x: 8, y: 0 } },
        { id: 2, at: { x: -1, y: 0 } },
        { id: 3, at: { x: 0, y: 8 } },
      ],
      kept: [0, 1, 2, 3],
    },
    { name: "items with no place yet are kept", items: [{ id: 0 }, { id: 1 }, { id: 2 }], kept: [0, 1, 2] },
  ])("$name", ({ items, kept }) => {
    expect(ids(items, 2)).toEqual(kept);
  });
});
