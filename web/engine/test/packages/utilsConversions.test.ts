import { describe, expect, it } from "vitest";
import { None, Some } from "../../src";
import { utilsPackage } from "../../src/packages/utils";
import { stringToFloat, stringToInt, stringToIntInBase } from "../../src/packages/utils/parseNumbers";
import { createOneNodeHarness } from "../support/oneNode";

describe("text to number", () => {
  it.each([
    ["", None],
    ["  42  ", Some(42)],
    ["4.7", Some(4)],
    ["-4.7", Some(-5)],
    ["0x1F", Some(31)],
    ["0b101", Some(5)],
    ["0o17", Some(15)],
    ["1e3", Some(1000)],
    ["-Infinity", Some(-Infinity)],
    ["   ", Some(0)],
    ["12abc", None],
    ["-0x10", None],
  ])("String to Int %j", (text, expected) => {
    expect(stringToInt(text)).toEqual(expected);
  });

  it.each([
    ["12abc", 10, Some(12)],
    ["ff", 16, Some(255)],
    ["0xff", 16, Some(255)],
    ["0x1A", 0, Some(26)],
    ["  -101", 2, Some(-5)],
    ["Zz", 36, Some(35 * 36 + 35)],
    ["9", 8, None],
    ["12", 1, None],
    ["12", 37, None],
    ["", 10, None],
  ])("String to int (specify base) %j in base %d", (text, base, expected) => {
    expect(stringToIntInBase(text, base)).toEqual(expected);
  });

  it.each([
    ["  3.25xyz", Some(3.25)],
    ["-1e-2", Some(-0.01)],
    ["0x10", Some(0)],
    ["Infinity!", Some(Infinity)],
    [".5", Some(0.5)],
    ["abc", None],
    ["", None],
  ])("String to Float %j", (text, expected) => {
    expect(stringToFloat(text)).toEqual(expected);
  });
});

describe("number nodes", () => {
  const bench = createOneNodeHarness([utilsPackage]);

  // Int arithmetic rounds down; Float to Int rounds halves up; the IEEE specials pass through.
  it.each([
    ["Add Ints", { one: 2.5, two: 0.1 }, "output", 2],
    ["Subtract Ints", { one: -2.5, two: 0 }, "output", -3],
    ["Multiply Ints", { one: 1.5, two: 3 }, "output", 4],
    ["Divide Ints", { one: -7, two: 2 }, "output", -4],
    ["Divide Ints", { one: 1, two: 0 }, "output", Infinity],
    ["Divide Ints Exact", { one: 7, two: 2 }, "output", 3.5],
    ["Divide Floats", { one: 0, two: 0 }, "output", NaN],
    ["Exponent Floats", { one: 2, two: 10 }, "output", 1024],
    ["Remainder Int", { input: -7, divisor: 3 }, "remainder", -1],
    ["Remainder Int", { input: 7, divisor: 0 }, "remainder", NaN],
    ["Remainder Float", { input: 5.5, divisor: 2 }, "remainder", 1.5],
    ["Min ints", { one: 3, two: -1 }, "output", -1],
    ["Max Floats", { one: 3, two: -1 }, "output", 3],
    ["Round Float", { input: 1.005, decimal: 1 }, "output", 1],
    ["Round Float", { input: 2.25, decimal: 1 }, "output", 2.3],
    ["Round Float", { input: -2.5, decimal: 0 }, "output", -2],
    ["Floor Float", { input: -1.5 }, "output", -2],
    ["Float to Int", { in: 2.5 }, "out", 3],
    ["Float to Int", { in: -2.5 }, "out", -2],
    ["Float to Int", { in: 2.4 }, "out", 2],
    ["Int to String", { int: 1e21 }, "string", "1e+21"],
    ["Float to String", { float: 0.1 + 0.2 }, "string", "0.30000000000000004"],
    ["Float to String", { float: 5 }, "string", "5"],
    ["Float to String", { float: -Infinity }, "string", "-Infinity"],
    ["Int to String (specify base)", { int: -255, base: 16 }, "string", "-ff"],
    ["Bool to String", { bool: true }, "string", "true"],
  ])("%s %j", async (name, inputs, output, expected) => {
    const read = await bench.run(bench.node("Utils", name), inputs);
    expect(read.output(output)).toBe(expected);
  });

  it("Int to String (specify base) refuses a base outside 2 to 36", async () => {
    await expect(bench.run(bench.node("Utils", "Int to String (specify base)"), { int: 5, base: 1 })).rejects.toThrow();
  });

  it.each([
    [3, 5, [false, false, true]],
    [5, 5, [true, false, false]],
    [NaN, NaN, [false, false, false]],
  ])("Compare Int %d against %d", async (number, compare, [e, g, l]) => {
    const read = await bench.run(bench.node("Utils", "Compare Int"), { number, compare });
    expect([read.output("outputE"), read.output("outputG"), read.output("outputL")]).toEqual([e, g, l]);
  });
});
