import { afterEach, describe, expect, it, vi } from "vitest";
import { Core, Package, logicPackage, types, utilsPackage, type DataInput, type Node } from "../src";
import { chain, settle } from "./support/probe";

afterEach(() => vi.restoreAllMocks());

type Kind = "sync" | "resolved" | "pending" | "throwing";
/** How a pure source behaves: as a step does, or waiting until released and then failing. */
type SourceKind = Kind | "pending throwing";

/**
 * A package whose exec nodes log what they do: "Step" behaves as its Kind property says,
 * "Start" waits for its chain and logs when it resumes, "Fork" starts two chains without
 * waiting for them. A pending step waits until the test calls `release`.
 */
function createOrderProbe() {
  const log: string[] = [];
  const waiting: (() => void)[] = [];
  const core = new Core();
  const logic = core.registerPackage(logicPackage);
  const utils = core.registerPackage(utilsPackage);
  const pkg = core.registerPackage(() => {
    const p = new Package({ name: "Order" });
    p.createEventSchema({
      name: "Start",
      event: "start",
      createIO: ({ io }) => io.execOutput({ id: "out" }),
      run: async ({ ctx, io }) => {
        log.push("start");
        try {
          await ctx.exec(io);
          log.push("start resumed");
        } catch {
          log.push("start caught");
        }
      },
    });
    p.createSchema({
      name: "Step",
      type: "exec",
      properties: { label: { name: "Label", type: types.string }, kind: { name: "Kind", type: types.string } },
      createIO: () => undefined,
      run: ({ ctx, properties }) => {
        const label = ctx.getProperty(properties.label);
        const kind = ctx.getProperty(properties.kind) as Kind;
        log.push(label);
        if (kind === "throwing") throw new Error(`${label} failed`);
        if (kind === "resolved") return Promise.resolve();
        if (kind === "pending") {
          return new Promise<void>((resolve) => waiting.push(resolve)).then(() => {
            log.push(`${label} ends`);
          });
        }
      },
    });
    p.createSchema({
      name: "Source",
      type: "pure",
      properties: { label: { name: "Label", type: types.string }, kind: { name: "Kind", type: types.string } },
      createIO: ({ io }) => ({
        input: io.dataInput({ id: "in", type: types.string }),
        value: io.dataOutput({ id: "value", type: types.string }),
      }),
      run: ({ ctx, io, properties }) => {
        const label = ctx.getProperty(properties.label);
        const kind = ctx.getProperty(properties.kind) as SourceKind;
        log.push(label);
        const inner = ctx.getInput(io.input);
        const value = inner === "" ? label : `${label}(${inner})`;
        if (kind === "throwing") throw new Error(`${label} failed`);
        if (kind === "sync") return ctx.setOutput(io.value, value);
        const wait = kind === "resolved" ? Promise.resolve() : new Promise<void>((resolve) => waiting.push(resolve));
        return wait.then(() => {
          log.push(`${label} ends`);
          if (kind === "pending throwing") throw new Error(`${label} failed`);
          ctx.setOutput(io.value, value);
        });
      },
    });
    p.createSchema({
      name: "Use",
      type: "exec",
      createIO: ({ io }) => [io.dataInput({ id: "one", type: types.string }), io.dataInput({ id: "two", type: types.string })],
      run: ({ ctx, io }) => {
        const read = (input: (typeof io)[number]) => {
          try {
            return ctx.getInput(input);
          } catch {
            return "missing";
          }
        };
        log.push(`use ${read(io[0])} ${read(io[1])}`);
      },
    });
    p.createSchema({
      name: "Fork",
      type: "base",
      createIO: ({ io }) => {
        io.execInput({ id: "exec" });
        return { a: io.execOutput({ id: "a" }), b: io.execOutput({ id: "b" }) };
      },
      run: ({ ctx, io }) => {
        void ctx.exec(io.a);
        log.push("fork after a");
        void ctx.exec(io.b);
        log.push("fork after b");
      },
    });
    return p;
  });
  const graph = core.project.createGraph();
  const place = (name: string, properties?: Record<string, unknown>): Node =>
    graph.createNode({ schema: pkg.schema(name)!, position: { x: 0, y: 0 }, properties });
  const step = (label: string, kind: Kind = "sync") => place("Step", { label, kind });
  /** Links the nodes one after the other through their exec pins. */
  const link = (first: Node, firstOut: string, ...rest: Node[]) => {
    let from = first;
    let out = firstOut;
    for (const next of rest) {
      chain(graph, from, out, next);
      from = next;
      out = "exec";
    }
  };
  const source = (label: string, kind: SourceKind) => place("Source", { label, kind });
  const feed = (from: Node, to: Node, inputId: string) => {
    if (!graph.connectPins(from.output("value")!, to.input(inputId)!)) throw new Error("link refused");
  };
  /** A For Loop whose body opens with Break Scope, so the body goes on through its exec output. */
  const forLoop = (count: number) => {
    const loop = graph.createNode({ schema: logic.schema("For Loop")!, position: { x: 0, y: 0 } });
    (loop.input("numberOfLoops") as DataInput).setDefaultValue(count);
    const body = graph.createNode({ schema: utils.schema("Break Scope")!, position: { x: 0, y: 0 } });
    if (!graph.connectPins(loop.output("body")!, body.input("")!)) throw new Error("link refused");
    return { loop, body };
  };
  const release = () => waiting.splice(0).forEach((resolve) => resolve());
  return { log, pkg, place, step, link, source, feed, forLoop, release };
}

describe("chains of exec nodes", () => {
  // Start -> A -> B -> C, one of A or B of the kind named, the others synchronous. Start waits
  // for A only: an exec node's chain goes on without being waited for.
  const cases: { name: string; a: Kind; b: Kind; before: string[]; after?: string[]; failures: number }[] = [
    { name: "all synchronous", a: "sync", b: "sync", before: ["start", "A", "B", "C", "start resumed"], failures: 0 },
    { name: "first resolved at once", a: "resolved", b: "sync", before: ["start", "A", "B", "C", "start resumed"], failures: 0 },
    // B's chain goes on once its promise has settled, which Start's resumption does not wait for.
    { name: "second resolved at once", a: "sync", b: "resolved", before: ["start", "A", "B", "start resumed", "C"], failures: 0 },
    {
      name: "first pending",
      a: "pending",
      b: "sync",
      before: ["start", "A"],
      after: ["start", "A", "A ends", "B", "C", "start resumed"],
      failures: 0,
    },
    {
      name: "second pending",
      a: "sync",
      b: "pending",
      before: ["start", "A", "B", "start resumed"],
      after: ["start", "A", "B", "start resumed", "B ends", "C"],
      failures: 0,
    },
    { name: "first throwing", a: "throwing", b: "sync", before: ["start", "A", "start caught"], failures: 0 },
    // Nobody waits for B: its failure ends that chain and is reported; Start goes on.
    { name: "second throwing", a: "sync", b: "throwing", before: ["start", "A", "B", "start resumed"], failures: 1 },
  ];

  it.each(cases)("runs in order: $name", async ({ a, b, before, after, failures }) => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { log, pkg, place, step, link, release } = createOrderProbe();
    link(place("Start"), "out", step("A", a), step("B", b), step("C"));
    pkg.emitEvent({ name: "start", data: undefined });
    await settle();
    expect(log).toEqual(before);
    release();
    await settle();
    expect(log).toEqual(after ?? before);
    expect(errors).toHaveBeenCalledTimes(failures);
  });

  it("runs the rest of a chain only after the call that started it has returned, first started first", async () => {
    const { log, pkg, place, step, link } = createOrderProbe();
    const fork = place("Fork");
    link(place("Start"), "out", fork);
    link(fork, "a", step("A1"), step("A2"), step("A3"));
    link(fork, "b", step("B1"), step("B2"));
    pkg.emitEvent({ name: "start", data: undefined });
    await settle();
    expect(log).toEqual(["start", "A1", "fork after a", "B1", "fork after b", "A2", "B2", "A3", "start resumed"]);
  });

  it("ends a run that never waits before the emission returns, one run after the other", () => {
    const { log, pkg, place, step, link } = createOrderProbe();
    link(place("Start"), "out", step("A"), step("B"));
    pkg.emitEvent({ name: "start", data: undefined });
    pkg.emitEvent({ name: "start", data: undefined });
    // Only Start's own resumption after its await is left to a microtask.
    expect(log).toEqual(["start", "A", "B", "start", "A", "B"]);
  });

  it("follows a chain far longer than the call stack could hold", () => {
    const { log, pkg, place, step, link } = createOrderProbe();
    const steps = Array.from({ length: 3000 }, (_, index) => step(String(index)));
    link(place("Start"), "out", ...steps);
    pkg.emitEvent({ name: "start", data: undefined });
    expect(log.length).toBe(3001);
    expect(log.at(-1)).toBe("2999");
  });
});

describe("a loop's passes", () => {
  // Start -> For Loop of two passes, body Break Scope -> A -> B, then C. The loop waits for
  // Break Scope, which waits for A.
  const cases: { name: string; a: Kind; before: string[]; after?: string[] }[] = [
    { name: "synchronous", a: "sync", before: ["start", "A", "B", "A", "B", "C", "start resumed"] },
    { name: "resolved at once", a: "resolved", before: ["start", "A", "B", "A", "B", "C", "start resumed"] },
    {
      name: "pending",
      a: "pending",
      before: ["start", "A"],
      after: ["start", "A", "A ends", "B", "A", "A ends", "B", "C", "start resumed"],
    },
  ];

  it.each(cases)("run in order with a body that is $name", async ({ a, before, after }) => {
    const { log, pkg, place, step, link, forLoop, release } = createOrderProbe();
    const { loop, body } = forLoop(2);
    link(place("Start"), "out", loop);
    link(body, "", step("A", a), step("B"));
    link(loop, "completed", step("C"));
    pkg.emitEvent({ name: "start", data: undefined });
    await settle();
    expect(log).toEqual(before);
    // The second pass waits again: release it once it is waiting.
    for (let pass = 0; pass < 2; pass++) {
      release();
      await settle();
    }
    expect(log).toEqual(after ?? before);
  });

  it("fail with a body that fails, without a report", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { log, pkg, place, step, link, forLoop } = createOrderProbe();
    const { loop, body } = forLoop(2);
    link(place("Start"), "out", loop);
    link(body, "", step("A", "throwing"));
    link(loop, "completed", step("C"));
    pkg.emitEvent({ name: "start", data: undefined });
    await settle();
    expect(log).toEqual(["start", "A", "start caught"]);
    expect(errors).not.toHaveBeenCalled();
  });
});

describe("pure sources of one node", () => {
  // Start -> Use, whose inputs read sources X and Y; X reads a source Z of its own when one is
  // given. Sources start one after the other, depth first, and Use runs once all have settled.
  const cases: { name: string; x: SourceKind; y: SourceKind; z?: SourceKind; before: string[]; after?: string[] }[] = [
    { name: "both synchronous", x: "sync", y: "sync", before: ["start", "X", "Y", "use X Y", "start resumed"] },
    {
      name: "one resolved at once",
      x: "resolved",
      y: "sync",
      before: ["start", "X", "Y", "X ends", "use X Y", "start resumed"],
    },
    {
      name: "one pending",
      x: "sync",
      y: "pending",
      before: ["start", "X", "Y"],
      after: ["start", "X", "Y", "Y ends", "use X Y", "start resumed"],
    },
    {
      name: "both pending",
      x: "pending",
      y: "pending",
      before: ["start", "X", "Y"],
      after: ["start", "X", "Y", "X ends", "Y ends", "use X Y", "start resumed"],
    },
    // A failed source does not stop the node; reading it fails instead.
    { name: "one throwing", x: "throwing", y: "sync", before: ["start", "X", "Y", "use missing Y", "start resumed"] },
    {
      name: "one throwing, one pending",
      x: "throwing",
      y: "pending",
      before: ["start", "X", "Y"],
      after: ["start", "X", "Y", "Y ends", "use missing Y", "start resumed"],
    },
    {
      name: "one failing after a wait",
      x: "pending throwing",
      y: "sync",
      before: ["start", "X", "Y"],
      after: ["start", "X", "Y", "X ends", "use missing Y", "start resumed"],
    },
    // Y does not wait for the tree behind X: the sources of one node run side by side.
    {
      name: "a synchronous source behind a pending one",
      x: "sync",
      y: "sync",
      z: "pending",
      before: ["start", "Z", "Y"],
      after: ["start", "Z", "Y", "Z ends", "X", "use X(Z) Y", "start resumed"],
    },
    {
      name: "a synchronous source behind a synchronous one",
      x: "sync",
      y: "resolved",
      z: "sync",
      before: ["start", "Z", "X", "Y", "Y ends", "use X(Z) Y", "start resumed"],
    },
  ];

  it.each(cases)("runs in order: $name", async ({ x, y, z, before, after }) => {
    const { log, pkg, place, link, source, feed, release } = createOrderProbe();
    const use = place("Use");
    link(place("Start"), "out", use);
    const first = source("X", x);
    feed(first, use, "one");
    feed(source("Y", y), use, "two");
    if (z !== undefined) feed(source("Z", z), first, "in");
    pkg.emitEvent({ name: "start", data: undefined });
    await settle();
    expect(log).toEqual(before);
    release();
    await settle();
    expect(log).toEqual(after ?? before);
  });

  it("leaves a run whose sources are all synchronous finished when the emission returns", () => {
    const { log, pkg, place, link, source, feed } = createOrderProbe();
    const use = place("Use");
    link(place("Start"), "out", use, place("Step", { label: "after", kind: "sync" }));
    feed(source("X", "sync"), use, "one");
    feed(source("Y", "throwing"), use, "two");
    pkg.emitEvent({ name: "start", data: undefined });
    expect(log).toEqual(["start", "X", "Y", "use X missing", "after"]);
  });
});
