import { Core, ExecutionContext, Package, type BaseType, type DataInput, type DataOutput, type Node, type PackageFactory } from "../../src";

/**
 * A core with the given packages and one graph: places a node, feeds its inputs from typed
 * pure sources (so wildcards resolve as in a real graph) or sets their defaults, runs it as a
 * chain would reach it, and reads what it wrote.
 */
export function createSingleNodeBench(factories: PackageFactory[]) {
  const core = new Core();
  for (const factory of factories) core.registerPackage(factory);
  const sources = core.registerPackage(() => new Package({ name: "Bench" }));
  const graph = core.project.createGraph();
  let made = 0;

  const place = (packageName: string, schemaName: string, properties?: Record<string, unknown>): Node => {
    const schema = core.schema(packageName, schemaName);
    if (schema === undefined) throw new Error(`No schema ${packageName}/${schemaName}`);
    return graph.createNode({ schema, position: { x: 0, y: 0 }, properties });
  };

  /** Links a pure node's output of the given type into the input; the value is read at each run. */
  const feed = (node: Node, inputId: string, type: BaseType, value: unknown): void => {
    const name = `Source ${made++}`;
    sources.createSchema({
      name,
      type: "pure",
      createIO: ({ io }) => io.dataOutput({ id: "out", type }),
      run: ({ ctx, io }) => ctx.setOutput(io, value as never),
    });
    const input = node.input(inputId);
    if (input === undefined || !graph.connectPins(place("Bench", name).output("out") as DataOutput, input)) {
      throw new Error(`Cannot feed '${inputId}'`);
    }
  };

  /** Links a data output to an input of the given type, so its wildcard resolves from there. */
  const sink = (node: Node, outputId: string, type: BaseType): Node => {
    const name = `Sink ${made++}`;
    sources.createSchema({ name, type: "base", createIO: ({ io }) => io.dataInput({ id: "in", type }), run: () => undefined });
    const target = place("Bench", name);
    if (!graph.connectPins(node.output(outputId) as DataOutput, target.input("in")!)) throw new Error(`Cannot sink '${outputId}'`);
    return target;
  };

  /** Runs the node with the given defaults on its unlinked inputs; returns a reader of its outputs. */
  const run = async (node: Node, defaults: Record<string, unknown> = {}) => {
    for (const [id, value] of Object.entries(defaults)) (node.input(id) as DataInput).setDefaultValue(value);
    const context = new ExecutionContext(node);
    await context.execNode(node);
    return (id: string): unknown => {
      const output = node.output(id);
      if (output === undefined || !context.data.has(output as DataOutput)) throw new Error(`No value on '${id}'`);
      return context.data.get(output as DataOutput);
    };
  };

  return { core, graph, place, feed, sink, run };
}
