import type { DataInput, DataOutput, ExecOutput } from "../io/pins";
import type { Node } from "../model/node";
import type { RunArgs, RunResult, WrappedIO } from "../package/schema";

/**
 * What every run of a node needs from its pins and schema, worked out once instead of on every
 * run: the inputs fed by pure nodes, and how its run is called. A node keeps its plan until
 * its pins are built again or one of its data inputs is linked or unlinked; the next run then
 * works it out afresh, so runs started while the user edits see the graph as it is.
 */
export class RunPlan {
  constructor(
    /** Input, linked output, input, linked output, ...: each input fed by a pure node, in pin order. */
    readonly sources: readonly (DataInput | DataOutput)[],
    /** The package's own run, called with `io` in place of the schema's run; undefined to call the schema's run. */
    readonly packageRun: ((args: RunArgs) => RunResult) | undefined,
    /** What the node's run gets as its `io`. */
    readonly io: unknown,
    /** The exec output whose chain the engine continues after `packageRun`; undefined when there is none. */
    readonly out: ExecOutput | undefined,
  ) {}
}

/** The node's plan, worked out now when it has none. */
export function runPlanOf(node: Node): RunPlan {
  return node.runPlan ?? (node.runPlan = planRun(node));
}

function planRun(node: Node): RunPlan {
  const sources: (DataInput | DataOutput)[] = [];
  // The latest build's pins: a plain array with the same pins as the node's state.
  for (const pin of node.io.inputs) {
    if (pin.variant !== "Data") continue;
    const linked = pin.linkedOutput;
    if (linked !== undefined && linked.node.runKind === "pure") sources.push(pin, linked);
  }
  const packageRun = node.schema.packageRun;
  const wrapped = node.ioReturn as WrappedIO<unknown> | undefined;
  // Without pins (its build failed) the schema's run meets that as it always has.
  if (packageRun === undefined || wrapped === undefined) return new RunPlan(sources, undefined, node.ioReturn, undefined);
  // A schema made by its package: what its own `run` wrapper does, without calling through it.
  return new RunPlan(sources, packageRun, wrapped.custom, wrapped.default?.out);
}
