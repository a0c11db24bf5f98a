import { Core, ExecutionContext, Package, type BaseType, type DataInput, type DataOutput, type Node, type PackageFactory } from "../../src";

/** Called when the chain behind one of the node's exec or scope outputs runs; may wait. */
export type ExecHook = (scopeData: Record<string, unknown> | undefined) => void | Promise<void>;

/** A value fed to an input; `set` changes what later evaluations give. */
export interface Feed {
  set(value: unknown): void;
}

export interface NodeRun {
  context: ExecutionContext;
  /** Whether the output holds a value in this run. */
  has(id: string): boolean;
  /** The value written to the output in this run; fails when there is none. */
  output(id: string): unknown;
}

/**
 * One node of a registered package, built in a graph of its own: inputs are fed by typed
 * pure source nodes (so wildcards resolve as they would in a real graph), data outputs can be
 * linked to typed sinks (to give an output-only wildcard its type), and exec and scope outputs
 * to recorders that note the run and may wait. Each helper that makes a node registers a
 * schema of its own in the "Harness" package, so types and values are fixed per node.
 */
export function createOneNodeHarness(factories: PackageFactory[]) {
  const core = new Core();
  for (const factory of factories) core.registerPackage(factory);
  const harness = core.registerPackage(() => new Package({ name: "Harness" }));
  const graph = core.project.createGraph();
  /** Ids of the outputs whose chains ran, in the order they ran. */
  const ran: string[] = [];
  let made = 0;

  const place = (schemaName: string, packageName = "Harness", properties?: Record<string, unknown>): Node => {
    const schema = core.schema(packageName, schemaName);
    if (schema === undefined) throw new Error(`No schema ${packageName}/${schemaName}`);
    return graph.createNode({ schema, position: { x: 0, y: 0 }, properties });
  };

  const link = (output: unknown, input: unknown, what: string) => {
    if (output === undefined || input === undefined || !graph.connectPins(output as DataOutput, input as DataInput)) {
      throw new Error(`Cannot link ${what}`);
    }
  };

  return {
    core,
    graph,
    ran,

    /** Places the node under test. */
    node(packageName: string, schemaName: string, properties?: Record<string, unknown>): Node {
      return place(schemaName, packageName, properties);
    },

    /** Feeds an input from a pure node whose output has the given type. */
    feed(node: Node, inputId: string, type: BaseType, value: unknown): Feed {
      const cell = { value };
      const name = `Source ${made++}`;
      harness.createSchema({
        name,
        type: "pure",
        createIO: ({ io }) => io.dataOutput({ id: "out", type }),
        run: ({ ctx, io }) => ctx.setOutput(io, cell.value as never),
      });
      link(place(name).output("out"), node.input(inputId), `a ${type.toString()} source to '${inputId}'`);
      return { set: (next) => (cell.value = next) };
    },

    /** Links a data output to an input of the given type, so its wildcard resolves from there. */
    sink(node: Node, outputId: string, type: BaseType): void {
      const name = `Sink ${made++}`;
      harness.createSchema({ name, type: "base", createIO: ({ io }) => io.dataInput({ id: "in", type }), run: () => undefined });
      link(node.output(outputId), place(name).input("in"), `'${outputId}' to a ${type.toString()} sink`);
    },

    /** Links an exec or scope output to a recorder that notes the output's id and calls the hook. */
    onExec(node: Node, outputId: string, hook?: ExecHook): void {
      const name = `Recorder ${made++}`;
      harness.createSchema({
        name,
        type: "base",
        createIO: ({ io }) => ({ scope: io.scopeInput({ id: "scope" }), exec: io.execInput({ id: "exec" }) }),
        run: ({ ctx, io }) => {
          ran.push(outputId);
          return hook?.(ctx.getInput(io.scope));
        },
      });
      const recorder = place(name);
      const output = node.output(outputId);
      const input = output?.variant === "Scope" ? recorder.input("scope") : recorder.input("exec");
      link(output, input, `'${outputId}' to a recorder`);
    },

    /** Sets an unlinked input's default value. */
    setDefault(node: Node, inputId: string, value: unknown): void {
      (node.input(inputId) as DataInput).setDefaultValue(value);
    },

    /** Runs the node as a chain reaches it (its pure sources first), after setting the given input defaults. */
    async run(node: Node, defaults: Record<string, unknown> = {}): Promise<NodeRun> {
      for (const [id, value] of Object.entries(defaults)) (node.input(id) as DataInput).setDefaultValue(value);
      const context = new ExecutionContext(node);
      await context.execNode(node);
      const find = (id: string) => {
        const pin = node.io.outputs.find((candidate) => candidate.id === id && candidate.variant === "Data");
        if (pin === undefined) throw new Error(`No data output '${id}'`);
        return pin as DataOutput;
      };
      return {
        context,
        has: (id) => context.data.has(find(id)),
        output: (id) => {
          const pin = find(id);
          if (!context.data.has(pin)) throw new Error(`No value on '${id}'`);
          return context.data.get(pin);
        },
      };
    },
  };
}

export type OneNodeHarness = ReturnType<typeof createOneNodeHarness>;
