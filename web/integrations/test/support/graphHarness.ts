// One package under test in a graph of its own: place its nodes, run one as a chain reaches
// it, and record which exec outputs fire (with a data output's value read at that moment).
import {
  Core,
  ExecutionContext,
  Package,
  type BaseType,
  type CoreOptions,
  type DataInput,
  type DataOutput,
  type Node,
} from "@kestrolune/engine";

export interface Fired {
  output: string;
  value?: unknown;
}

export function createGraphHarness(factory: (core: Core) => Package, options: CoreOptions = {}) {
  const core = new Core(options);
  const pkg = core.registerPackage(factory);
  const harness = core.registerPackage(() => new Package({ name: "Harness" }));
  const graph = core.project.createGraph();
  const fired: Fired[] = [];
  let made = 0;

  const place = (name: string, defaults: Record<string, unknown> = {}): Node => {
    const schema = pkg.schema(name);
    if (schema === undefined) throw new Error(`No schema ${pkg.name}/${name}`);
    const node = graph.createNode({ schema, position: { x: 0, y: 0 } });
    for (const [id, value] of Object.entries(defaults)) (node.input(id) as DataInput).setDefaultValue(value);
    return node;
  };

  return {
    core,
    pkg,
    fired,
    place,

    /** Runs the node as a chain reaches it; the promise fails when its run fails. */
    async run(node: Node): Promise<{ output(id: string): unknown; has(id: string): boolean }> {
      const context = new ExecutionContext(node);
      await context.execNode(node);
      const pin = (id: string) => node.output(id) as DataOutput;
      return { output: (id) => context.data.get(pin(id)), has: (id) => context.data.has(pin(id)) };
    },

    /** Records every firing of an exec output, with the value of `read` (a data output of the same node) at that moment. */
    onExec(node: Node, outputId: string, read?: { id: string; type: BaseType }): void {
      const name = `Recorder ${made++}`;
      harness.createSchema({
        name,
        type: "base",
        createIO: ({ io }) => ({
          exec: io.execInput({ id: "exec" }),
          value: read ? io.dataInput({ id: "value", type: read.type }) : undefined,
        }),
        run: ({ ctx, io }) => void fired.push(io.value ? { output: outputId, value: ctx.getInput(io.value) } : { output: outputId }),
      });
      const recorder = graph.createNode({ schema: harness.schema(name)!, position: { x: 0, y: 0 } });
      if (!graph.connectPins(node.output(outputId)!, recorder.input("exec")!)) throw new Error(`cannot link ${outputId}`);
      if (read && !graph.connectPins(node.output(read.id)!, recorder.input("value")!)) throw new Error(`cannot link ${read.id}`);
    },
  };
}

/** Lets pending microtasks and zero-delay steps run. */
export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

/** The pins of a node as [id, display name] pairs. */
export function pinsOf(node: Node): { inputs: [string, string | null][]; outputs: [string, string | null][] } {
  return {
    inputs: node.state.inputs.map((p) => [p.id, p.name ?? null]),
    outputs: node.state.outputs.map((p) => [p.id, p.name ?? null]),
  };
}
