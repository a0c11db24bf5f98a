import { createComputed, createRoot } from "solid-js";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Core, ExecutionContext, None, Package, nodeRan, types, type DataInput, type ExecOutput, type Node } from "../src";
import { captureContext, chain, createProbe, settle } from "./support/probe";

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function quietConsole() {
  return vi.spyOn(console, "error").mockImplementation(() => undefined);
}

describe("running nodes", () => {
  it("evaluates pure sources afresh for each input, depth first", async () => {
    const { graph, pkg, calls, place } = createProbe();
    const fire = place("On Fire");
    const number = place("Number", { value: 2 });
    const add = place("Add");
    const record = place("Record");
    graph.connectPins(number.output("out")!, add.input("a")!);
    graph.connectPins(number.output("out")!, add.input("b")!);
    graph.connectPins(add.output("out")!, record.input("a")!);
    graph.connectPins(number.output("out")!, record.input("b")!);
    chain(graph, fire, "out", record);
    const ran: string[] = [];
    const stop = nodeRan.subscribe(number, (n) => ran.push(n.state.name));
    pkg.emitEvent({ name: "fire", data: 0 });
    await settle();
    expect(calls).toEqual(["fire 0", "number", "number", "number", "record 4 2"]);
    expect(ran).toEqual(["Number", "Number", "Number"]);
    stop();
  });

  it.each([
    ["at once", false],
    ["in the reverse order", true],
  ])("hands each evaluation of a pure source to the input it ran for, finishing %s", async (_order, wait) => {
    const { graph, calls, place } = createProbe();
    const counter = place("Counter", { wait });
    const add = place("Add");
    const record = place("Record");
    graph.connectPins(counter.output("out")!, record.input("a")!);
    graph.connectPins(counter.output("out")!, add.input("a")!);
    graph.connectPins(counter.output("out")!, add.input("b")!);
    graph.connectPins(add.output("out")!, record.input("b")!);
    await new ExecutionContext(record).execNode(record);
    // Three evaluations: 1 for the record's "a", then 2 + 3 through the adder.
    expect(calls).toEqual(["record 1 5"]);
  });

  it("hands a reader the value of the output it is linked to, not another output of the same source", async () => {
    const { core, graph, calls, place } = createProbe();
    const split = core
      .registerPackage(() =>
        new Package({ name: "Split" }).createSchema({
          name: "Split",
          type: "pure",
          createIO: ({ io }) => ({
            low: io.dataOutput({ id: "low", type: types.int }),
            high: io.dataOutput({ id: "high", type: types.int }),
          }),
          run: ({ ctx, io }) => {
            ctx.setOutput(io.low, 1);
            ctx.setOutput(io.high, 2);
          },
        }),
      )
      .schema("Split")!;
    const source = graph.createNode({ schema: split, position: { x: 0, y: 0 } });
    const record = place("Record");
    graph.connectPins(source.output("low")!, record.input("a")!);
    graph.connectPins(source.output("high")!, record.input("b")!);
    await new ExecutionContext(record).execNode(record);
    expect(calls).toEqual(["record 1 2"]);
  });

  describe("follows the graph as it is edited between runs", () => {
    type Probe = ReturnType<typeof createProbe>;
    /** A Record whose "a" reads a Number of 2, and a Number of 5 beside them; each case edits this. */
    const cases: [string, (probe: Probe, nodes: { two: Node; five: Node; record: Node }) => void, string][] = [
      [
        "a source linked to another input",
        ({ graph }, { five, record }) => graph.connectPins(five.output("out")!, record.input("b")!),
        "record 2 5",
      ],
      [
        "a source moved to another node",
        ({ graph }, { five, record }) => graph.connectPins(five.output("out")!, record.input("a")!),
        "record 5 0",
      ],
      ["an input unlinked", ({ graph }, { record }) => graph.disconnectPin(record.input("a")!), "record 0 0"],
      ["the source deleted", ({ graph }, { two }) => graph.deleteNode(two), "record 0 0"],
      [
        "an exec node's output linked in the source's place",
        ({ graph, place }, { record }) => graph.connectPins(place("Produce").output("out")!, record.input("a")!),
        "failed",
      ],
    ];
    it.each(cases)("after %s", async (_edit, edit, expected) => {
      const probe = createProbe();
      const { graph, calls, place } = probe;
      const two = place("Number", { value: 2 });
      const five = place("Number", { value: 5 });
      const record = place("Record");
      graph.connectPins(two.output("out")!, record.input("a")!);
      await new ExecutionContext(record).execNode(record);
      edit(probe, { two, five, record });
      calls.length = 0;
      const outcome = await new ExecutionContext(record).execNode(record).then(
        () => calls.filter((c) => c.startsWith("record")).join(),
        () => "failed",
      );
      expect(outcome).toBe(expected);
    });

    it("after the node's pins are built again", async () => {
      const { core, graph, place } = createProbe();
      const seen: string[] = [];
      const sum = core
        .registerPackage(() =>
          new Package({ name: "Sum" }).createSchema({
            name: "Sum",
            type: "exec",
            properties: { count: { name: "Count", type: types.int, default: 1 } },
            createIO: ({ io, ctx, properties }) => {
              const inputs: DataInput[] = [];
              for (let i = 0; i < ctx.getProperty(properties.count); i++) inputs.push(io.dataInput({ id: `in${i}`, type: types.int }));
              return inputs;
            },
            run: ({ ctx, io }) => void seen.push(io.map((input) => ctx.getInput(input)).join("+")),
          }),
        )
        .schema("Sum")!;
      const node = graph.createNode({ schema: sum, position: { x: 0, y: 0 } });
      const source = place("Number", { value: 3 });
      graph.connectPins(source.output("out")!, node.input("in0")!);
      await new ExecutionContext(node).execNode(node);
      node.setProperty("count", 2);
      await new ExecutionContext(node).execNode(node);
      graph.connectPins(source.output("out")!, node.input("in1")!);
      await new ExecutionContext(node).execNode(node);
      node.setProperty("count", 1);
      await new ExecutionContext(node).execNode(node);
      expect(seen).toEqual(["3", "3+0", "3+3", "3"]);
    });
  });

  it("reads a property as last set, also while the editor watches it", async () => {
    const { graph, calls, place } = createProbe();
    const number = place("Number", { value: 2 });
    const record = place("Record");
    graph.connectPins(number.output("out")!, record.input("a")!);
    const run = async () => {
      await new ExecutionContext(record).execNode(record);
      return calls.pop();
    };
    const shown: unknown[] = [];
    const stop = createRoot((dispose) => {
      createComputed(() => shown.push(number.state.properties.value));
      return dispose;
    });
    expect(await run()).toBe("record 2 0");
    number.setProperty("value", 4);
    expect(await run()).toBe("record 4 0");
    stop();
    number.setProperty("value", 6);
    expect(await run()).toBe("record 6 0");
    expect(shown).toEqual([2, 4]);
  });

  it("reads unlinked inputs from their defaults", async () => {
    const { graph, calls, place } = createProbe();
    const record = place("Record");
    (record.input("b") as DataInput).setDefaultValue(9);
    await new ExecutionContext(record).execNode(record);
    expect(calls).toEqual(["record 0 9"]);
    expect(graph).toBeDefined();
  });

  it("gives a list input without a default a new empty list", async () => {
    const { core, graph } = createProbe();
    let seen: unknown[] = [];
    const schema = core
      .registerPackage(() => {
        return new Package({ name: "L" }).createSchema({
          name: "Lists",
          type: "exec",
          createIO: ({ io }) => io.dataInput({ id: "list", type: types.list(types.int) }),
          run: ({ ctx, io }) => {
            seen = [ctx.getInput(io), ctx.getInput(io)];
          },
        });
      })
      .schema("Lists")!;
    const node = graph.createNode({ schema, position: { x: 0, y: 0 } });
    await new ExecutionContext(node).execNode(node);
    expect(seen).toEqual([[], []]);
    expect(seen[0]).not.toBe(seen[1]);
  });

  // [case, set-up returning the node to exec, expected error]
  const failures: [string, (probe: ReturnType<typeof createProbe>) => ReturnType<ReturnType<typeof createProbe>["place"]>, string][] = [
    [
      "an input linked to an exec node that has not run",
      ({ graph, place }) => {
        const record = place("Record");
        graph.connectPins(place("Produce").output("out")!, record.input("a")!);
        return record;
      },
      "Data not found for input 'a'!",
    ],
    ["an event node reached by exec", ({ place }) => place("On Fire"), "Cannot exec an Event node!"],
    ["a listener node reached by exec", ({ place }) => place("Listen"), "Cannot exec an Event node!"],
  ];
  it.each(failures)("fails on %s", async (_name, setUp, message) => {
    const probe = createProbe();
    const node = setUp(probe);
    await expect(new ExecutionContext(node).execNode(node)).rejects.toThrowError(new Error(message));
  });

  it("does not let a failed pure source pass off an earlier value as current", async () => {
    const { graph, calls, failures, place } = createProbe();
    const number = place("Number", { value: 3 });
    const first = place("Record");
    const second = place("Record");
    graph.connectPins(number.output("out")!, first.input("a")!);
    graph.connectPins(number.output("out")!, second.input("a")!);
    const context = new ExecutionContext(first);
    await context.execNode(first);
    failures.pure = true;
    await expect(context.execNode(second)).rejects.toThrow("Data not found for input 'a'!");
    expect(calls).toEqual(["number", "record 3 0", "number"]);
  });

  it("gives the event's value to the root's run only", async () => {
    const seen: unknown[] = [];
    const core = new Core();
    const pkg = core.registerPackage(() =>
      new Package({ name: "Values" })
        .createEventSchema({
          name: "Start",
          event: "start",
          createIO: ({ io }) => io.execOutput({ id: "out" }),
          run: ({ ctx, io, data }) => {
            seen.push(data);
            return ctx.exec(io);
          },
        })
        .createSchema({ name: "Peek", type: "exec", createIO: () => undefined, run: ({ data }) => void seen.push(data) }),
    );
    const graph = core.project.createGraph();
    const start = graph.createNode({ schema: pkg.schema("Start")!, position: { x: 0, y: 0 } });
    const peek = graph.createNode({ schema: pkg.schema("Peek")!, position: { x: 0, y: 0 } });
    chain(graph, start, "out", peek);
    pkg.emitEvent({ name: "start", data: 7 });
    await settle();
    expect(seen).toEqual([7, undefined]);
  });

  it("keeps the data of two runs apart", async () => {
    const { graph, pkg, calls, place } = createProbe();
    const fire = place("On Fire");
    const record = place("Record");
    graph.connectPins(fire.output("value")!, record.input("a")!);
    chain(graph, fire, "out", record);
    pkg.emitEvent({ name: "fire", data: 1 });
    pkg.emitEvent({ name: "fire", data: 2 });
    await settle();
    expect(calls.filter((c) => c.startsWith("record"))).toEqual(["record 1 0", "record 2 0"]);
  });

  it("follows an exec link where it moves to, and nowhere once it is gone", async () => {
    const { graph, pkg, calls, place } = createProbe();
    const fire = place("On Fire");
    const [first, second, third] = [1, 2, 3].map((b) => {
      const record = place("Record");
      (record.input("b") as DataInput).setDefaultValue(b);
      return record;
    });
    const fireOnce = async () => {
      pkg.emitEvent({ name: "fire", data: 0 });
      await settle();
    };
    chain(graph, fire, "out", first!);
    await fireOnce();
    chain(graph, fire, "out", second!);
    await fireOnce();
    graph.deleteNode(second!);
    await fireOnce();
    chain(graph, fire, "out", third!);
    graph.disconnectPin(fire.output("out")!);
    await fireOnce();
    expect(calls.filter((c) => c.startsWith("record"))).toEqual(["record 0 1", "record 0 2"]);
  });

  it("reads and writes graph and project variables", async () => {
    const probe = createProbe();
    const { core, graph } = probe;
    const graphVar = graph.createVariable({ name: "g", type: types.int, value: 1 });
    const projectVar = core.project.createVariable({ name: "p", type: types.int, value: 2 });
    const { ctx } = await captureContext(probe);
    expect(ctx.getVariable("graph", graphVar).unwrap().value).toBe(1);
    ctx.setVariable("project", projectVar, 5);
    expect(core.project.variables[0]!.value).toBe(5);
    expect(ctx.getVariable("graph", 99)).toBe(None);
    ctx.setVariable("graph", 99, 1);
    expect(graph.variables.map((v) => v.value)).toEqual([1]);
  });
});

describe("continuation and failures", () => {
  it("completes an exec node before the chain behind it", async () => {
    vi.useFakeTimers();
    const { graph, calls, place } = createProbe();
    const record = place("Record");
    const wait = place("Wait");
    chain(graph, record, "exec", wait);
    let done = false;
    void new ExecutionContext(record).execNode(record).then(() => (done = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(done).toBe(true);
    expect(calls).toEqual(["record 0 0"]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(calls).toEqual(["record 0 0", "waited"]);
  });

  it("completes a branch at once; a failure behind it is reported on the console only", async () => {
    const errors = quietConsole();
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    try {
      const { core, graph, pkg, calls, place } = createProbe();
      const printed: string[] = [];
      core.printSubscribe((t) => printed.push(t));
      const fire = place("On Fire");
      const branch = place("Branch");
      const fail = place("Fail");
      chain(graph, fire, "out", branch);
      chain(graph, branch, "a", fail);
      await expect(new ExecutionContext(fire).execNode(branch)).resolves.toBeUndefined();
      pkg.emitEvent({ name: "fire", data: 0 });
      await settle();
      await settle();
      expect(calls).toEqual(["branch", "fail", "fire 0", "branch", "fail"]);
      expect(errors).toHaveBeenCalledTimes(2);
      expect(printed).toEqual([]);
      expect(unhandled).not.toHaveBeenCalled();
    } finally {
      process.off("unhandledRejection", unhandled);
    }
  });

  it("reports a failing continuation or root once and goes on with other runs", async () => {
    const errors = quietConsole();
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    try {
      const { graph, pkg, calls, place } = createProbe();
      const fire = place("On Fire");
      const first = place("Record");
      const fail = place("Fail");
      chain(graph, fire, "out", first);
      chain(graph, first, "exec", fail);
      const direct = place("On Fire");
      chain(graph, direct, "out", place("Fail"));
      pkg.emitEvent({ name: "fire", data: 1 });
      pkg.emitEvent({ name: "fire", data: 2 });
      await settle();
      expect(calls.filter((c) => c === "fail").length).toBe(4);
      expect(errors).toHaveBeenCalledTimes(4);
      expect(unhandled).not.toHaveBeenCalled();
    } finally {
      process.off("unhandledRejection", unhandled);
    }
  });

  it("passes a failure up to a node that waits for its chain", async () => {
    const probe = createProbe();
    const { ctx, node } = await captureContext(probe);
    chain(probe.graph, node, "out", probe.place("Fail"));
    await expect(ctx.exec(node.output("out") as ExecOutput)).rejects.toThrow("node failed");
  });
});
