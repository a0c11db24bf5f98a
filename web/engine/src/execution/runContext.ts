import type { DataInput, DataOutput, ExecOutput, ScopeInput, ScopeOutput } from "../io/pins";
import type { Variable } from "../model/variable";
import type { GetProperty } from "../model/node";
import type { Option } from "../option/option";
import type { BaseType, ValueOf } from "../types/base";

export type VariableScope = "graph" | "project";

/** @internal How an "exec" node's run starts its chain without waiting for it. */
export const continueChain = Symbol("continueChain");

/** @internal How a node leaves an output without a value in this run, as if never written. */
export const clearOutput = Symbol("clearOutput");

/** @internal How a node runs a linked node and learns whether that run is still going. */
export const execLinked = Symbol("execLinked");

/** The operations a node's `run` gets, bound to that node and its run. */
export interface RunContext {
  /** Runs the node linked to the output; completes when that node's run has completed. */
  exec(output: ExecOutput): Promise<void>;
  /** Stores the scope's data for the linked node, then runs it as `exec` does. */
  execScope(output: ScopeOutput, data: Record<string, unknown>): Promise<void>;
  setOutput<T extends BaseType>(output: DataOutput<T>, value: ValueOf<T>): void;
  getInput<T extends BaseType>(input: DataInput<T>): ValueOf<T>;
  getInput(input: ScopeInput): Record<string, unknown> | undefined;
  getProperty: GetProperty;
  getVariable(scope: VariableScope, id: number): Option<Variable>;
  setVariable(scope: VariableScope, id: number, value: unknown): void;
  /** @internal */
  [continueChain]?(output: ExecOutput): void;
  /** @internal */
  [clearOutput]?(output: DataOutput): void;
  /** @internal */
  [execLinked]?(output: ExecOutput | ScopeOutput, scopeData?: Record<string, unknown>): void | Promise<void>;
}

/**
 * Runs the linked node as `exec` does, but hands back a promise only while that node's run
 * has not completed, and then the run's own promise: a node that waits for it waits one turn
 * and no more, and waits for nothing once the run is done.
 */
export function execNow(ctx: RunContext, output: ExecOutput): void | Promise<void> {
  const run = ctx[execLinked];
  return run ? run.call(ctx, output) : ctx.exec(output);
}

/** Stores the scope's data and runs the linked node as `execNow` does. */
export function execScopeNow(ctx: RunContext, output: ScopeOutput, data: Record<string, unknown>): void | Promise<void> {
  const run = ctx[execLinked];
  return run ? run.call(ctx, output, data) : ctx.execScope(output, data);
}
