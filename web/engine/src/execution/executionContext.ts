import { untrack } from "solid-js";
import { DataInput, DataOutput, ScopeInput, type ExecOutput, type ScopeOutput } from "../io/pins";
import type { Node } from "../model/node";
import { Maybe, type Option } from "../option/option";
import type { Variable } from "../model/variable";
import type { BaseType } from "../types/base";
import { nodeRan } from "./nodeRan";
import { reportIfUnobserved } from "./observedPromise";
import { reportUnawaitedFailure } from "./report";
import type { RunContext, VariableScope } from "./runContext";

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
    untrack(() => this.start(value));
  }

  private start(value: unknown): void {
    const root = this.root;
    nodeRan.emit(root);
    try {
      const result = root.schema.run({
        ctx: this.contextFor(root),
        io: root.ioReturn,
        data: value,
        properties: root.schema.properties,
        graph: root.graph,
      });
      if (isPromise(result)) result.then(undefined, reportUnawaitedFailure);
    } catch (error) {
      reportUnawaitedFailure(error);
    }
  }

  /** Runs one non-event node after its pure sources; completes when its run has completed. */
  execNode(node: Node): Promise<void> {
    try {
      return Promise.resolve(untrack(() => this.runNode(node)));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  /**
   * Runs the node, synchronously as far as its pure sources and its run allow; returns a
   * promise only when something had to be waited for.
   */
  private runNode(node: Node): void | Promise<void> {
    if (isEventNode(node)) throw new Error("Cannot exec an Event node!");
    // A pure node's earlier outputs must not pass for this evaluation's: a reader of a failed
    // evaluation then finds no data. Cleared now, before evaluations that start together.
    if (node.schema.type === "pure") {
      for (const output of node.state.outputs) if (output instanceof DataOutput) this.data.delete(output);
    }
    nodeRan.emit(node);
    let pending: Promise<unknown>[] | undefined;
    for (const input of node.state.inputs) {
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
      ctx: this.contextFor(node),
      io: node.ioReturn,
      properties: node.schema.properties,
      graph: node.graph,
    });
    return isPromise(result) ? result : undefined;
  }

  private runLinked(output: ExecOutput | ScopeOutput): Promise<void> {
    const linked = output.connection();
    if (linked.isNone()) return Promise.resolve();
    return reportIfUnobserved(this.execNode(linked.value.node));
  }

  private contextFor(node: Node): RunContext {
    const data = this.data;
    const getInput = (input: DataInput | ScopeInput): unknown => {
      const linked = input.connection();
      if (linked.isSome()) {
        if (!data.has(linked.value)) throw new Error(`Data not found for input '${input.id}'!`);
        return data.get(linked.value);
      }
      if (input instanceof ScopeInput) return undefined;
      const fallback = input.defaultValue;
      return fallback === null || fallback === undefined ? input.type.default() : fallback;
    };
    const variable = (scope: VariableScope, id: number): Option<Variable> => {
      const variables = scope === "graph" ? node.graph.variables : node.graph.project.core.project.variables;
      return Maybe(variables.find((candidate) => candidate.id === id));
    };
    return {
      exec: (output) => this.runLinked(output),
      execScope: (output, scopeData) => {
        if (output.connection().isNone()) return Promise.resolve();
        data.set(output, scopeData);
        return this.runLinked(output);
      },
      setOutput: <T extends BaseType>(output: DataOutput<T>, value: unknown) => void data.set(output, value),
      getInput: getInput as RunContext["getInput"],
      getProperty: node.getProperty,
      getVariable: variable,
      setVariable: (scope, id, value) => variable(scope, id).peek((found) => (found.value = value)),
    };
  }
}
