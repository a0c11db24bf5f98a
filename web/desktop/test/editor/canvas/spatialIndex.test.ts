import { describe, expect, it } from "vitest";
import { SpatialIndex } from "../../../src/editor/canvas/spatialIndex";

const view = { x: 0, y: 0, width: 1000, height: 600 };

describe("spatial index", () => {
  it.each([
    ["inside", { x: 100, y: 100, width: 50, height: 50 }, true],
    ["straddling the right edge", { x: 980, y: 100, width: 200, height: 50 }, true],
    ["touching the top-left corner from outside", { x: -50, y: -50, width: 50, height: 50 }, true],
    ["left of the view", { x: -300, y: 0, width: 200, height: 50 }, false],
    ["far below, in another cell", { x: 100, y: 5000, width: 50, height: 50 }, false],
    ["with a negative size reaching back into the view", { x: 1200, y: 100, width: -400, height: 100 }, true],
  ])("finds an item %s: %o", (_what, rect, found) => {
    const index = new SpatialIndex<string>();
    index.set("item", rect);
    expect(index.query(view).has("item")).toBe(found);
  });

  it("follows an item that moves across cells and forgets a deleted one", () => {
    const index = new SpatialIndex<string>();
    index.set("a", { x: 5000, y: 5000, width: 10, height: 10 });
    index.set("b", { x: 10, y: 10, width: 10, height: 10 });
    expect([...index.query(view)]).toEqual(["b"]);
    index.set("a", { x: 20, y: 20, width: 10, height: 10 });
    expect([...index.query(view)].sort()).toEqual(["a", "b"]);
    expect(index.query({ x: 4000, y: 4000, width: 2000, height: 2000 }).size).toBe(0);
    index.delete("b");
    expect([...index.query(view)]).toEqual(["a"]);
    expect(index.size).toBe(1);
  });

  it("reports an item spanning many cells once", () => {
    const index = new SpatialIndex<string>();
    index.set("wide", { x: -2000, y: -2000, width: 6000, height: 6000 });
    expect([...index.query({ x: -3000, y: -3000, width: 9000, height: 9000 })]).toEqual(["wide"]);
  });
});
