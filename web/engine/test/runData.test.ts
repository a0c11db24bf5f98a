import { describe, expect, it } from "vitest";
import { RunData } from "../src/execution/runData";

describe("a run's data", () => {
  // Room made for as many pins as expected (none said, a few, all the list takes), then outgrown.
  it.each([undefined, 1, 11, 16])("answers like a Map through writes, rewrites and deletes, short and long, from room for %s", (pairs) => {
    const pins = Array.from({ length: 40 }, (_, index) => ({ index }));
    const data = new RunData<{ index: number }>(pairs);
    const expected = new Map<{ index: number }, unknown>();
    const check = () => {
      for (const pin of pins) {
        expect(data.has(pin)).toBe(expected.has(pin));
        expect(data.get(pin)).toBe(expected.get(pin));
      }
      expect(data.size).toBe(expected.size);
    };
    // A fixed walk over the pins: new ones, rewrites of earlier ones, stored undefined, and
    // deletes, before and after the run holds more pins than its short list takes.
    for (let step = 0; step < 120; step++) {
      const pin = pins[(step * 7) % pins.length]!;
      if (step % 5 === 4) {
        data.delete(pin);
        expected.delete(pin);
      } else {
        const value = step % 3 === 0 ? undefined : { step };
        data.set(pin, value);
        expected.set(pin, value);
      }
      check();
    }
  });

  it("keeps a value that happens to be a pin apart from the pins", () => {
    const [a, b] = [{}, {}];
    const data = new RunData();
    data.set(a, b);
    expect(data.has(b)).toBe(false);
    expect(data.get(b)).toBeUndefined();
  });
});
