import { afterEach, describe, expect, it, vi } from "vitest";
import { Core, Package, types, type Node } from "../src";
import { chain, settle } from "./support/probe";

afterEach(() => vi.restoreAllMocks());

type Kind = "sync" | "resolved" | "pending" | "throwing";

/**
 * A package whose exec nodes log what they do: "Step" behaves as its Kind property says,
 * "Start" waits for its chain and logs when it resumes, "Fork" starts two chains without
 * waiting for them. A pending step waits until the test calls `release`.
 */
function createOrderProbe() {
  const log: string[] = [];
  const waiting: (() => void)[] = [];
  const core = new Core();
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
  const release = () => waiting.splice(0).forEach((resolve) => resolve());
  return { log, pkg, place, step, link, release };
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
