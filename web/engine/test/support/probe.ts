import {
  Core,
  ExecutionContext,
  Package,
  createEventBus,
  types,
  type DataInput,
  type RunContext,
  type DataOutput,
  type ExecOutput,
  type Graph,
  type Node,
} from "../../src";
import { createEchoSchema } from "./echoSchema";

/**
 * A small package whose nodes record what they do, and a core with one graph to place
 * them in. Each schema covers one kind of behaviour the engine has to get right.
 */
export function createProbe() {
  const calls: string[] = [];
  const listener = createEventBus<unknown>();
  const failures = { pure: false, listener: false };
  const captured: { ctx?: RunContext } = {};
  const core = new Core();

  const pkg = core.registerPackage(() => {
    const p = new Package({ name: "Probe" });
    p.createEventSchema({
      name: "On Fire",
      event: "fire",
      createIO: ({ io }) => ({ out: io.execOutput({ id: "out" }), value: io.dataOutput({ id: "value", type: types.int }) }),
      run: ({ ctx, io, data }) => {
        calls.push(`fire ${String(data)}`);
        ctx.setOutput(io.value, data as number);
        return ctx.exec(io.out);
      },
    });
    p.createEventSchema({
      name: "On Named",
      properties: {
        event: {
          name: "Event",
          source: () => [
            { id: "a", display: "A" },
            { id: "b", display: "B" },
          ],
        },
      },
      event: ({ ctx, properties }) => ctx.getProperty(properties.event),
      createIO: ({ io }) => ({ out: io.execOutput({ id: "out" }) }),
      run: ({ ctx, io }) => {
        calls.push("named");
        return ctx.exec(io.out);
      },
    });
    p.createSchema({
      name: "Listen",
      type: "event",
      createListener: () => {
        if (failures.listener) throw new Error("no resource");
        return listener;
      },
      createIO: ({ io }) => ({ out: io.execOutput({ id: "out" }) }),
      run: ({ ctx, io, data }) => {
        calls.push(`listen ${String(data)}`);
        return ctx.exec(io.out);
      },
    });
    p.createSchema({
      name: "Record",
      type: "exec",
      createIO: ({ io }) => ({ a: io.dataInput({ id: "a", type: types.int }), b: io.dataInput({ id: "b", type: types.int }) }),
      run: ({ ctx, io }) => {
        calls.push(`record ${ctx.getInput(io.a)} ${ctx.getInput(io.b)}`);
      },
    });
    p.createSchema({
      name: "Number",
      type: "pure",
      properties: { value: { name: "Value", type: types.int } },
      createIO: ({ io }) => io.dataOutput({ id: "out", type: types.int }),
      run: ({ ctx, io, properties }) => {
        calls.push("number");
        if (failures.pure) throw new Error("pure failed");
        ctx.setOutput(io, ctx.getProperty(properties.value));
      },
    });
    let counted = 0;
    p.createSchema({
      name: "Counter",
      type: "pure",
      properties: { wait: { name: "Wait", type: types.bool, default: false } },
      createIO: ({ io }) => io.dataOutput({ id: "out", type: types.int }),
      run: async ({ ctx, io, properties }) => {
        const count = ++counted;
        // A later evaluation finishes first when asked to wait.
        if (ctx.getProperty(properties.wait)) for (let tick = count; tick < 4; tick++) await Promise.resolve();
        ctx.setOutput(io, count);
      },
    });
    p.createSchema({
      name: "Add",
      type: "pure",
      createIO: ({ io }) => ({
        a: io.dataInput({ id: "a", type: types.int }),
        b: io.dataInput({ id: "b", type: types.int }),
        out: io.dataOutput({ id: "out", type: types.int }),
      }),
      run: ({ ctx, io }) => ctx.setOutput(io.out, ctx.getInput(io.a) + ctx.getInput(io.b)),
    });
    p.createSchema({
      name: "Produce",
      type: "exec",
      createIO: ({ io }) => io.dataOutput({ id: "out", type: types.int }),
      run: ({ ctx, io }) => ctx.setOutput(io, 7),
    });
    p.createSchema({
      name: "Capture",
      type: "base",
      createIO: ({ io }) => io.execOutput({ id: "out" }),
      run: ({ ctx }) => {
        captured.ctx = ctx;
      },
    });
    p.createSchema({
      name: "Fail",
      type: "exec",
      createIO: () => undefined,
      run: () => {
        calls.push("fail");
        throw new Error("node failed");
      },
    });
    p.createSchema({
      name: "Wait",
      type: "exec",
      createIO: () => undefined,
      run: async () => {
        await new Promise((resolve) => setTimeout(resolve, 1000));
        calls.push("waited");
      },
    });
    p.createSchema({
      name: "Branch",
      type: "base",
      createIO: ({ io }) => ({ in: io.execInput({ id: "exec" }), a: io.execOutput({ id: "a" }), b: io.execOutput({ id: "b" }) }),
      run: ({ ctx, io }) => {
        calls.push("branch");
        void ctx.exec(io.a); // a branch does not wait
      },
    });
    p.createSchema({
      name: "Inputs",
      type: "base",
      properties: { count: { name: "Count", type: types.int, default: 2 } },
      createIO: ({ io, ctx, properties }) => {
        const count = ctx.getProperty(properties.count);
        for (let i = 0; i < count; i++) io.dataInput({ id: `in${i}`, type: types.int });
      },
      run: () => undefined,
    });
    p.createSchema({
      name: "Typed",
      type: "base",
      properties: { text: { name: "Text", type: types.bool, default: false } },
      createIO: ({ io, ctx, properties }) => {
        const text = ctx.getProperty(properties.text);
        io.dataInput({ id: "x", type: text ? types.string : types.int });
        io.dataOutput({ id: "y", type: types.int });
      },
      run: () => undefined,
    });
    createEchoSchema(p);
    p.createSchema({
      name: "Strings",
      type: "base",
      createIO: ({ io }) => ({ in: io.dataInput({ id: "in", type: types.string }), out: io.dataOutput({ id: "out", type: types.string }) }),
      run: () => undefined,
    });
    return p;
  });

  const graph = core.project.createGraph();
  const place = (name: string, properties?: Record<string, unknown>): Node =>
    graph.createNode({ schema: pkg.schema(name)!, position: { x: 0, y: 0 }, properties });

  return { core, pkg, graph, calls, listener, failures, captured, place };
}

export const pin = {
  dataIn: (node: Node, id: string) => node.input(id) as DataInput,
  dataOut: (node: Node, id: string) => node.output(id) as DataOutput,
  execOut: (node: Node, id: string) => node.output(id) as ExecOutput,
};

/** The `ctx` a node's run gets, taken from a run of a "Capture" node. */
export async function captureContext(probe: ReturnType<typeof createProbe>): Promise<{ ctx: RunContext; node: Node }> {
  const node = probe.place("Capture");
  await new ExecutionContext(node).execNode(node);
  return { ctx: probe.captured.ctx!, node };
}

/** Links an exec output to the next node's "exec" input. */
export function chain(graph: Graph, from: Node, outputId: string, to: Node): void {
  if (!graph.connectPins(from.output(outputId)!, to.input("exec")!)) throw new Error("link refused");
}

/** Counts the project's "modified" events. */
export function countModified(graph: Graph): { readonly count: number; reset(): void } {
  let count = 0;
  graph.project.events.listen(() => count++);
  return {
    get count() {
      return count;
    },
    reset() {
      count = 0;
    },
  };
}

/** Lets every pending microtask and zero-delay step run. */
export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
