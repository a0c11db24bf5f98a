import { afterEach, describe, expect, it, vi } from "vitest";
import { logicPackage, listPackage, types } from "../../src";
import { createOneNodeHarness } from "../support/oneNode";
import { settle } from "../support/probe";

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("Logic operators", () => {
  // Each operator's output for (one, two) = (false, false), (false, true), (true, false), (true, true).
  const truthTables: [string, [boolean, boolean, boolean, boolean]][] = [
    ["AND", [false, false, false, true]],
    ["NAND", [true, true, true, false]],
    ["OR", [false, true, true, true]],
    ["NOR", [true, false, false, false]],
    ["XOR", [false, true, true, false]],
  ];
  const inputs = [
    [false, false],
    [false, true],
    [true, false],
    [true, true],
  ] as const;
  const table = truthTables.flatMap(([name, outputs]) => inputs.map(([one, two], i) => [name, one, two, outputs[i]] as const));
  it.each(table)("%s(%s, %s) is %s", async (name, one, two, expected) => {
    const h = createOneNodeHarness([logicPackage]);
    const node = h.node("Logic", name);
    h.setDefault(node, "one", one);
    h.setDefault(node, "two", two);
    expect((await h.run(node)).output("value")).toBe(expected);
  });

  it("NOT inverts, Conditional picks by its condition", async () => {
    const h = createOneNodeHarness([logicPackage]);
    const not = h.node("Logic", "NOT");
    expect((await h.run(not)).output("output")).toBe(true);
    const conditional = h.node("Logic", "Conditional");
    const condition = h.feed(conditional, "condition", types.bool, true);
    h.feed(conditional, "trueValue", types.string, "yes");
    h.feed(conditional, "falseValue", types.string, "no");
    expect((await h.run(conditional)).output("output")).toBe("yes");
    condition.set(false);
    expect((await h.run(conditional)).output("output")).toBe("no");
  });
});

describe("Switch", () => {
  const list = ["x"];
  // [Data In, key values, the output that runs]
  const cases: [string, unknown, unknown[], string][] = [
    ["a later key", "b", ["a", "b"], "key-1"],
    ["no key", "c", ["a", "b"], "exec"],
    ["the first of equal keys", "a", ["a", "a"], "key-0"],
    ["a list by identity", list, [["x"], list], "key-1"],
    ["an equal but distinct list", ["x"], [list], "exec"],
  ];
  it.each(cases)("with %s runs the matching output and passes Data In through", async (_case, value, keys, expected) => {
    const h = createOneNodeHarness([logicPackage]);
    const node = h.node("Logic", "Switch", { number: keys.length });
    const type = typeof value === "string" ? types.string : types.list(types.string);
    h.feed(node, "switchOn", type, value);
    keys.forEach((key, i) => h.feed(node, `key-${i}`, type, key));
    h.onExec(node, "exec");
    keys.forEach((_key, i) => h.onExec(node, `key-${i}`));
    const run = await h.run(node);
    expect(h.ran).toEqual([expected]);
    expect(run.output("switchOut")).toBe(value);
  });

  it("has its pins in order, with a data input and an exec output per key sharing an id", () => {
    const h = createOneNodeHarness([logicPackage]);
    const node = h.node("Logic", "Switch", { number: 2 });
    expect(node.io.inputs.map((pin) => [pin.id, pin.variant])).toEqual([
      ["exec", "Exec"],
      ["switchOn", "Data"],
      ["key-0", "Data"],
      ["key-1", "Data"],
    ]);
    expect(node.io.outputs.map((pin) => [pin.id, pin.variant, pin.name])).toEqual([
      ["exec", "Exec", "Default"],
      ["switchOut", "Data", "Data Out"],
      ["key-0", "Exec", undefined],
      ["key-1", "Exec", undefined],
    ]);
  });

  it("waits for the chosen chain, while Branch does not", async () => {
    let release!: () => void;
    const chain = () => new Promise<void>((resolve) => (release = resolve));
    const h = createOneNodeHarness([logicPackage]);

    const branch = h.node("Logic", "Branch");
    h.setDefault(branch, "condition", true);
    h.onExec(branch, "true", chain);
    h.onExec(branch, "false");
    let branchDone = false;
    void h.run(branch).then(() => (branchDone = true));
    await settle();
    expect(branchDone).toBe(true);
    expect(h.ran).toEqual(["true"]);
    release();

    const switchNode = h.node("Logic", "Switch");
    h.onExec(switchNode, "exec", chain);
    h.feed(switchNode, "switchOn", types.int, 1);
    let switchDone = false;
    void h.run(switchNode).then(() => (switchDone = true));
    await settle();
    expect(switchDone).toBe(false);
    release();
    await settle();
    expect(switchDone).toBe(true);
  });

  it("Branch runs False when the condition is false, and a failing chain does not fail it", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const h = createOneNodeHarness([logicPackage]);
    const branch = h.node("Logic", "Branch");
    h.onExec(branch, "true");
    h.onExec(branch, "false", () => {
      throw new Error("chain failed");
    });
    await expect(h.run(branch)).resolves.toBeDefined();
    await settle();
    expect(h.ran).toEqual(["false"]);
    expect(error).toHaveBeenCalled();
  });
});

describe("loops", () => {
  it("For Each checks the length on every pass, so items the body appends are visited", async () => {
    const h = createOneNodeHarness([logicPackage]);
    const node = h.node("Logic", "For Each");
    const list = ["a", "b"];
    h.feed(node, "array", types.list(types.string), list);
    const seen: unknown[] = [];
    h.onExec(node, "body", (scope) => {
      seen.push([scope!.element, scope!.index]);
      if (list.length < 4) list.push(`${list.length}`);
    });
    h.onExec(node, "completed");
    await h.run(node);
    expect(seen).toEqual([
      ["a", 0],
      ["b", 1],
      ["2", 2],
      ["3", 3],
    ]);
    expect(h.ran.at(-1)).toBe("completed");
  });

  it("For Each over an empty list runs only Completed", async () => {
    const h = createOneNodeHarness([logicPackage]);
    const node = h.node("Logic", "For Each");
    h.feed(node, "array", types.list(types.int), []);
    h.onExec(node, "body");
    h.onExec(node, "completed");
    await h.run(node);
    expect(h.ran).toEqual(["completed"]);
  });

  it("For Each waits for each pass before the next", async () => {
    const h = createOneNodeHarness([logicPackage]);
    const node = h.node("Logic", "For Each");
    h.feed(node, "array", types.list(types.int), [1, 2]);
    const events: string[] = [];
    h.onExec(node, "body", async (scope) => {
      events.push(`start ${String(scope!.element)}`);
      await settle();
      events.push(`end ${String(scope!.element)}`);
    });
    await h.run(node);
    expect(events).toEqual(["start 1", "end 1", "start 2", "end 2"]);
  });

  it("For Loop re-reads its count before every pass", async () => {
    const h = createOneNodeHarness([logicPackage]);
    const node = h.node("Logic", "For Loop");
    h.setDefault(node, "numberOfLoops", 2);
    const indices: unknown[] = [];
    h.onExec(node, "body", (scope) => {
      indices.push(scope!.index);
      if (scope!.index === 1) h.setDefault(node, "numberOfLoops", 4);
    });
    h.onExec(node, "completed");
    await h.run(node);
    expect(indices).toEqual([0, 1, 2, 3]);
    expect(h.ran.at(-1)).toBe("completed");
  });

  it.each([0, -3])("For Loop with %i runs only Completed", async (count) => {
    const h = createOneNodeHarness([logicPackage]);
    const node = h.node("Logic", "For Loop");
    h.setDefault(node, "numberOfLoops", count);
    h.onExec(node, "body");
    h.onExec(node, "completed");
    await h.run(node);
    expect(h.ran).toEqual(["completed"]);
  });

  it("a For Each body that pushes onto the walked list through Push List Value keeps looping", async () => {
    const h = createOneNodeHarness([logicPackage, listPackage]);
    const loop = h.node("Logic", "For Each");
    const list = [1, 2];
    h.feed(loop, "array", types.list(types.int), list);
    const push = h.node("List", "Push List Value");
    h.feed(push, "list", types.list(types.int), list);
    h.feed(push, "value", types.int, 0);
    let passes = 0;
    h.onExec(loop, "body", async () => {
      passes++;
      if (list.length < 5) await h.run(push);
    });
    await h.run(loop);
    expect(passes).toBe(5);
    expect(list).toEqual([1, 2, 0, 0, 0]);
  });
});

describe("Wait", () => {
  it("finishes after its delay, then fires exec; 0 or less does not wait", async () => {
    vi.useFakeTimers();
    const h = createOneNodeHarness([logicPackage]);
    const node = h.node("Logic", "Wait");
    h.setDefault(node, "delay", 500);
    h.onExec(node, "exec");
    let done = false;
    void h.run(node).then(() => (done = true));
    await vi.advanceTimersByTimeAsync(499);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
    expect(h.ran).toEqual(["exec"]);

    h.setDefault(node, "delay", -5);
    await h.run(node);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.ran).toEqual(["exec", "exec"]);
  });
});
