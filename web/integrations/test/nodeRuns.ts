// Placing a package's nodes in a fresh graph and running one of them on its own.
import { DataOutput, ExecutionContext, Option, type Core, type DataInput, type Graph, type Node } from "@kestrolune/engine";

export function placer(core: Core, packageName: string) {
  const graph: Graph = core.project.createGraph();
  return (schema: string, defaults: Record<string, unknown> = {}): Node => {
    const found = core.schema(packageName, schema);
    if (!found) throw new Error(`no schema ${schema}`);
    const node = graph.createNode({ schema: found, position: { x: 0, y: 0 } });
    for (const [id, value] of Object.entries(defaults)) (node.input(id) as DataInput).setDefaultValue(value);
    return node;
  };
}

/** Runs one node; answers its data outputs by id (options as their held value or null). */
export async function runNode(node: Node): Promise<Record<string, unknown>> {
  const run = new ExecutionContext(node);
  await run.execNode(node);
  const outputs: Record<string, unknown> = {};
  for (const pin of node.state.outputs) {
    if (!(pin instanceof DataOutput)) continue;
    const value = run.data.get(pin);
    outputs[pin.id] = value instanceof Option ? value.toNullable() : value;
  }
  return outputs;
}

/** The pins of a node as [id, display name] pairs. */
export function pinNames(node: Node) {
  return {
    inputs: node.state.inputs.map((p) => [p.id, p.name ?? null]),
    outputs: node.state.outputs.map((p) => [p.id, p.name ?? null]),
  };
}
