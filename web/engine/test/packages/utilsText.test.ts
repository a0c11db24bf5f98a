import { describe, expect, it } from "vitest";
import { None, Some, types, type DataInput, type DataOutput } from "../../src";
import { utilsPackage } from "../../src/packages/utils";
import { formatDuration } from "../../src/packages/utils/formatTime";
import { fillTemplate, parseTemplate, placeholderNames } from "../../src/packages/utils/formatString";
import { createOneNodeHarness } from "../support/oneNode";

describe("text nodes", () => {
  const bench = createOneNodeHarness([utilsPackage]);

  it.each([
    ["String Replace All", { input: "a.b.c", find: ".", replace: "-" }, "out", "a-b-c"],
    ["String Replace All", { input: "aaa", find: "aa", replace: "b" }, "out", "ba"],
    ["String Replace All", { input: "ab", find: "", replace: "-" }, "out", "-a-b-"],
    ["String Replace All", { input: "xay", find: "a", replace: "[$&|$`|$'|$$|$1|$<n>]" }, "out", "x[a|x|y|$|$1|$<n>]y"],
    ["String Replace First", { input: "a.b.c", find: ".", replace: "$$" }, "out", "a$b.c"],
    ["String Replace First", { input: "ab", find: "", replace: "-" }, "out", "-ab"],
    ["String Includes", { haystack: "abc", needle: "" }, "bool", true],
    ["String Length", { input: "a😀" }, "int", 3],
    ["Substring", { input: "abcdef", start: 4, end: 1 }, "output", "bcd"],
    ["Substring", { input: "abcdef", start: 4, end: 0 }, "output", "ef"],
    ["Substring", { input: "abcdef", start: -3.7, end: 2.9 }, "output", "ab"],
    ["Substring", { input: "abcdef", start: NaN, end: 99 }, "output", "abcdef"],
    ["String To Uppercase", { input: "straße" }, "output", "STRASSE"],
    ["String To Lowercase", { input: "İI" }, "output", "i̇i"],
    ["Reverse String", { input: "ab😀c" }, "output", "c😀ba"],
    ["Append String", { one: "a", two: "b", three: "c", four: "d", five: "e" }, "output", "abcde"],
  ])("%s %j", async (name, inputs, output, expected) => {
    const read = await bench.run(bench.node("Utils", name), inputs);
    expect(read.output(output)).toBe(expected);
  });

  it.each([
    ["a,b,,c", ",", ["a", "b", "", "c"]],
    ["abc", "", ["a", "b", "c"]],
    ["", ",", [""]],
    ["", "", []],
  ])("Split String %j by %j", async (input, separator, expected) => {
    const read = await bench.run(bench.node("Utils", "Split String"), { input, separator });
    expect(read.output("output")).toEqual(expected);
  });

  it.each([
    ["  one \t two  ", 1, Some("two")],
    ["  one \t two  ", 2, None],
    ["  one \t two  ", -1, None],
    ["   ", 0, Some("")],
  ])("Nth Word of %j at %d", async (input, index, expected) => {
    const read = await bench.run(bench.node("Utils", "Nth Word"), { input, index });
    expect(read.output("output")).toEqual(expected);
  });

  it("Print hands the text to the core's print listeners", async () => {
    const printed: string[] = [];
    bench.core.printSubscribe((text) => printed.push(text));
    await bench.run(bench.node("Utils", "Print"), { input: "hello" });
    expect(printed).toEqual(["hello"]);
  });
});

describe("Create String", () => {
  it("keeps exactly one unlinked input after the last linked one", async () => {
    const bench = createOneNodeHarness([utilsPackage]);
    const node = bench.node("Utils", "Create String");
    const ids = () => node.state.inputs.map((pin) => pin.id);
    expect(ids()).toEqual(["1"]);
    bench.feed(node, "1", types.string, "a");
    expect(ids()).toEqual(["1", "2"]);
    bench.feed(node, "2", types.string, "b");
    expect(ids()).toEqual(["1", "2", "3"]);
    bench.feed(node, "3", types.string, "c");
    expect((await bench.run(node)).output("output")).toBe("abc");

    // An unlinked input between linked ones stays; trailing unlinked ones go.
    bench.graph.disconnectPin(node.input("2")!);
    expect(ids()).toEqual(["1", "2", "3", "4"]);
    expect((await bench.run(node)).output("output")).toBe("ac");
    bench.graph.disconnectPin(node.input("3")!);
    expect(ids()).toEqual(["1", "2"]);
    bench.graph.disconnectPin(node.input("1")!);
    expect(ids()).toEqual(["1"]);
  });
});

describe("Format String", () => {
  it.each([
    ["Hello {name}, {{x}}!", ["name"], { name: "Ann" }, "Hello Ann, {x}!"],
    ["{a}{b}", ["a", "b"], { a: "1", b: "2" }, "12"],
    ["open {name", [], {}, "open name"],
    ["a}b", [], {}, "ab"],
    ["}}{}", [""], { "": "x" }, "}x"],
    // A name used twice is one input that fills both places.
    ["{n} and {n}", ["n"], { n: "x" }, "x and x"],
  ])("%j", (template, names, values: Record<string, string>, expected) => {
    const pieces = parseTemplate(template);
    expect(placeholderNames(pieces)).toEqual(names);
    expect(fillTemplate(pieces, (name) => values[name]!)).toBe(expected);
  });

  it("has one input per placeholder and keeps the links of names that remain", async () => {
    const bench = createOneNodeHarness([utilsPackage]);
    const node = bench.node("Utils", "Format String", { string: "Hi {name} from {place}" });
    expect(node.state.inputs.map((pin) => [pin.id, pin.name])).toEqual([
      ["name", "name"],
      ["place", "place"],
    ]);
    bench.feed(node, "name", types.string, "Ann");
    expect((await bench.run(node, { place: "Oslo" })).output("")).toBe("Hi Ann from Oslo");

    node.setProperty("string", "{greeting} {name}");
    expect(node.state.inputs.map((pin) => pin.id)).toEqual(["greeting", "name"]);
    expect((node.input("name") as DataInput).connection().isSome()).toBe(true);
    expect((await bench.run(node, { greeting: "Yo" })).output("")).toBe("Yo Ann");
  });
});

describe("Execute Regex", () => {
  const bench = createOneNodeHarness([utilsPackage]);
  const outputs = (node: ReturnType<typeof bench.node>) => node.state.outputs.map((pin) => [pin.id, pin.name]);

  it("has one output per named group and fills them from the first match", async () => {
    const node = bench.node("Utils", "Execute Regex", { regex: String.raw`(?<year>\d{4})-(?:x|(?<month>\d{2}))` });
    expect(outputs(node)).toEqual([
      ["exec", undefined],
      ["group-year", "year"],
      ["group-month", "month"],
    ]);
    const read = await bench.run(node, { "": "on 2024-08 and 2025-09" });
    expect([read.output("group-year"), read.output("group-month")]).toEqual(["2024", "08"]);
    await expect(bench.run(node, { "": "abc" })).rejects.toThrow("Input doesn't match regex");
    await expect(bench.run(node, { "": "2024-x" })).rejects.toThrow("Group group-month not found in regex result");
  });

  it("continues after a match of an expression without named groups", async () => {
    const node = bench.node("Utils", "Execute Regex", { regex: "a(b)" });
    expect(outputs(node)).toEqual([["exec", undefined]]);
    await expect(bench.run(node, { "": "xaby" })).resolves.toBeDefined();
    await expect(bench.run(node, { "": "xy" })).rejects.toThrow("Input doesn't match regex");
  });

  it("ignores group-like text that is escaped, in a class or a lookbehind", () => {
    const node = bench.node("Utils", "Execute Regex", { regex: String.raw`\(?<a>x\)[(?<b>]?(?<=y)(?<!z)(?<c>.)` });
    expect(outputs(node).map(([id]) => id)).toEqual(["exec", "group-c"]);
  });

  it("has its input only for an invalid expression, and its run fails", async () => {
    const node = bench.node("Utils", "Execute Regex", { regex: "(" });
    expect(node.state.inputs.map((pin) => pin.id)).toEqual(["exec", ""]);
    expect(outputs(node)).toEqual([["exec", undefined]]);
    await expect(bench.run(node, { "": "x" })).rejects.toThrow("Invalid regex!");
  });

  it("fires its exec output only when the match succeeded", async () => {
    const node = bench.node("Utils", "Execute Regex", { regex: "(?<d>\\d)" });
    const seen: string[] = [];
    bench.core.printSubscribe((text) => seen.push(text));
    const print = bench.node("Utils", "Print");
    bench.graph.connectPins(node.output("exec") as never, print.input("exec")!);
    bench.graph.connectPins(node.output("group-d") as DataOutput, print.input("input")!);
    await bench.run(node, { "": "a7" });
    await expect(bench.run(node, { "": "none" })).rejects.toThrow();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(seen).toEqual(["7"]);
  });
});

describe("Format Time", () => {
  it.each([
    [3_723_000, "HH:mm:ss", "01:02:03"],
    [90_061_001, "HH:mm:ss.SSS", "01:01:01.001"],
    [90_061_001, "D [days] H[h]", "1 days 1h"],
    [3_723_000, "h", "undefined"],
    [3_723_000, "MMM a Z dddd", "undefined undefined undefined undefined"],
    [31_536_000_000 + 2_628_000_000 + 86_400_000, "", "0001-01-01T00:00:00"],
    [31_536_000_000 * 3, "Y YY YYY", "3 03 undefined"],
    [-61_000, "m:s", "-1:-1"],
  ])("%d ms as %j", (ms, pattern, expected) => {
    expect(formatDuration(ms, pattern)).toBe(expected);
  });
});
