import { getListener, untrack } from "solid-js";
import { DataInput, DataOutput, ScopeInput, type ExecOutput, type ScopeOutput } from "../io/pins";
import type { GetProperty, Node } from "../model/node";
import type { Variable } from "../model/variable";
import { Maybe, type Option } from "../option/option";
import { nodeRan } from "./nodeRan";
import { reportIfUnobserved } from "./observedPromise";
import { reportUnawaitedFailure } from "./report";
import { continueChain, type RunContext, type VariableScope } from "./runContext";

const settled = Promise.resolve();

function isPromise(value: unknown): value is Promise<unknown> {
  return typeof (value as { then?: unknown } | null | undefined)?.then === "function";
}

function isEventNode(node: Node): boolean {
  return node.schema.event !== undefined || node.schema.type === "event";
}

/**
 * One run, started at one event node. `data` holds what nodes of this run wrote to their
 * outputs; it is private to the run.
 */
export class ExecutionContext {
  readonly data = new Map<DataOutput | ScopeOutput, unknown>();

  constructor(readonly root: Node) {}

  /** Starts the run at the root and returns at once; a failure is reported on the console. */
  run(value: unknown): void {
    // Runs may start inside an effect; nothing they read should subscribe it.
    untrack(() => {
      const root = this.root;
      nodeRan.emit(root);
      try {
        const result = root.schema.run({
          ctx: new NodeRunContext(this, root),
          io: root.ioReturn,
          data: value,
          properties: root.schema.properties,
          graph: root.graph,
        });
        if (isPromise(result)) result.then(undefined, reportUnawaitedFailure);
      } catch (error) {
        reportUnawaitedFailure(error);
      }
    });
  }

  /** Runs one non-event node after its pure sources; completes when its run has completed. */
  execNode(node: Node): Promise<void> {
    try {
      return Promise.resolve(getListener() === null ? this.runNode(node) : untrack(() => this.runNode(node)));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  /** @internal Starts the node linked to an output without waiting; a failure is reported. */
  startLinked(output: ExecOutput): void {
    const linked = output.connection();
    if (linked.isNone()) return;
    try {
      const running = this.runNode(linked.value.node);
      if (running) running.then(undefined, reportUnawaitedFailure);
    } catch (error) {
      reportUnawaitedFailure(error);
    }
  }

  /** @internal The node linked to an exec or scope output, if any. */
  execLinked(output: ExecOutput | ScopeOutput): Promise<void> | undefined {
    const linked = output.connection();
    return linked.isSome() ? this.execNode(linked.value.node) : undefined;
  }

  /**
   * Runs the node, synchronously as far as its pure sources and its run allow; returns a
   * promise only when something had to be waited for.
   */
  private runNode(node: Node): void | Promise<void> {
    if (isEventNode(node)) throw new Error("Cannot exec an Event node!");
    // The latest build's pin lists: plain arrays with the same pins as the node's state.
    const { inputs, outputs } = node.io;
    // A pure node's earlier outputs must not pass for this evaluation's: a reader of a failed
    // evaluation then finds no data. Cleared now, before evaluations that start together.
    if (node.schema.type === "pure") {
      for (const output of outputs) if (output instanceof DataOutput) this.data.delete(output);
    }
    nodeRan.emit(node);
    let pending: Promise<unknown>[] | undefined;
    for (const input of inputs) {
      if (!(input instanceof DataInput)) continue;
      const source = input.connection();
      if (source.isNone()) continue;
      const sourceNode = source.value.node;
      if (sourceNode.schema.type !== "pure") continue;
      try {
        const evaluation = this.runNode(sourceNode);
        if (evaluation) (pending ??= []).push(evaluation);
      } catch {
        // A failed pure source does not stop the node; reading its output fails instead.
      }
    }
    if (pending) return Promise.allSettled(pending).then(() => this.callRun(node));
    return this.callRun(node);
  }

  private callRun(node: Node): void | Promise<void> {
    const result = node.schema.run({
      ctx: new NodeRunContext(this, node),
      io: node.ioReturn,
      properties: node.schema.properties,
      graph: node.graph,
    });
    return isPromise(result) ? result : undefined;
  }
}

/** The `ctx` a node's run gets: bound to that node and its run. */
class NodeRunContext implements RunContext {
  readonly getProperty: GetProperty;

  constructor(
    private readonly execution: ExecutionContext,
    private readonly node: Node,
  ) {
    this.getProperty = node.getProperty;
  }

  exec(output: ExecOutput): Promise<void> {
    const running = this.execution.execLinked(output);
    return running ? reportIfUnobserved(running) : Promise.resolve();
  }

  execScope(output: ScopeOutput, data: Record<string, unknown>): Promise<void> {
    if (output.connection().isNone()) return Promise.resolve();
    this.execution.data.set(output, data);
    return this.exec(output as unknown as ExecOutput);
  }

  /** Starts the chain behind an exec output without waiting; a failure there ends that chain. */
  [continueChain](output: ExecOutput): void {
    // A settled promise's `then` queues the same single microtask as `queueMicrotask`, which
    // in Node also builds an async resource per call: the cost of a whole hop.
    settled.then(() => this.execution.startLinked(output));
  }

  setOutput(output: DataOutput, value: unknown): void {
    this.execution.data.set(output, value);
  }

  getInput(input: DataInput | ScopeInput): never {
    const linked = input.connection();
    const data = this.execution.data;
    if (linked.isSome()) {
      // One lookup on the common path; `has` only tells a stored undefined from no data.
      const value = data.get(linked.value);
      if (value === undefined && !data.has(linked.value)) throw new Error(`Data not found for input '${input.id}'!`);
      return value as never;
    }
    if (input instanceof ScopeInput) return undefined as never;
    const fallback = input.defaultValue;
    return (fallback === null || fallback === undefined ? input.type.default() : fallback) as never;
  }

  getVariable(scope: VariableScope, id: number): Option<Variable> {
    const variables = scope === "graph" ? this.node.graph.variables : this.node.graph.project.core.project.variables;
    return Maybe(variables.find((candidate) => candidate.id === id));
  }

  setVariable(scope: VariableScope, id: number, value: unknown): void {
    this.getVariable(scope, id).peek((found) => (found.value = value));
  }
}
