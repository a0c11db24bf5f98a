import type { DataInput } from "../../io/pins";
import type { RunContext } from "../../execution/runContext";

/**
 * `compute` called with the values of `inputs`, in order, as separate arguments. Pure nodes run
 * this for every evaluation: one or two inputs are passed as they are, without the list of
 * values and the spread call that would be made for each.
 */
export function computeInputs<V, R>(ctx: RunContext, inputs: readonly DataInput[], compute: (...values: V[]) => R): R {
  if (inputs.length === 1) return compute(ctx.getInput(inputs[0]!) as V);
  if (inputs.length === 2) return compute(ctx.getInput(inputs[0]!) as V, ctx.getInput(inputs[1]!) as V);
  return compute(...inputs.map((input) => ctx.getInput(input) as V));
}
