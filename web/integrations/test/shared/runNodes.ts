// Places a package's nodes in a graph of a fresh project and runs them one at a time, as a
// graph run would, so package tests can check nodes without the editor.
import {
  ExecutionContext,
  Option,
  type Core,
  type DataInput,
  type DataOutput,
  type Graph,
  type Node,
  type Package,
} from "@kestrolune/engine";

/** A node placer for the package's schemas; every resource property names the project's default item. */
export function nodeGraph(pkg: Package, core: Core) {
  const project = core.project;
  for (const type of pkg.resources) project.createResource({ type, name: type.name });
  const graph: Graph = project.createGraph();
  return (name: string, inputs: Record<string, unknown> = {}): Node => {
    const node = graph.createNode({ schema: pkg.schema(name)!, position: { x: 0, y: 0 } });
    for (const [id, value] of Object.entries(inputs)) (node.input(id) as DataInput).setDefaultValue(value);
    for (const [id, property] of Object.entries(node.schema.properties)) {
      if ("resource" in property) node.setProperty(id, project.resources.get(property.resource)!.default);
    }
    return node;
  };
}

/** Runs one node; answers its outputs by id (options as their held value or null). */
export async function runNode(node: Node): Promise<Record<string, unknown>> {
  const run = new ExecutionContext(node);
  await run.execNode(node);
  const outputs: Record<string, unknown> = {};
  for (const pin of node.state.outputs) {
    if (pin.id === "exec") continue;
    const value = run.data.get(pin as DataOutput);
    outputs[pin.id] = value instanceof Option ? value.toNullable() : value;
  }
  return outputs;
}
