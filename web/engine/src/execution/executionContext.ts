import { getListener, untrack } from "solid-js";
import { $RAW } from "solid-js/store";
import { DataOutput, type DataInput, type ExecOutput, type ScopeInput, type ScopeOutput } from "../io/pins";
import type { GetProperty, Node } from "../model/node";
import type { Variable } from "../model/variable";
import { None, type Option } from "../option/option";
import type { Graph } from "../model/graph";
import type { NormalisedProperties } from "../package/properties";
import type { Properties, RunArgs } from "../package/schema";
import { ChainQueue } from "./chainQueue";
import { nodeRan } from "./nodeRan";
import { reportIfUnobserved } from "./observedPromise";
import { reportUnawaitedFailure } from "./report";
import { clearOutput, continueChain, execLinked, type RunContext, type VariableScope } from "./runContext";
import { RunData } from "./runData";
import { runPlanOf, type RunPlan } from "./runPlan";

const settled: Promise<void> = Promise.resolve();

/** Every run's pending continuations, in the order their exec nodes completed. */
const chains = new ChainQueue();

function isPromise(value: unknown): value is Promise<unknown> {
  return typeof (value as { then?: unknown } | null | undefined)?.then === "function";
}

function isPure(node: Node): boolean {
  return node.runKind === "pure";
}

/**
 * One run, started at one event node. `data` holds what nodes of this run wrote to their
 * outputs; it is private to the run. What a pure node computes is not kept there: each
 * evaluation delivers its value straight to the node run that asked for it.
 */
export class ExecutionContext {
  readonly data: RunData<DataOutput | ScopeOutput>;
  /** @internal The event's value, and the root's own run, the only one that gets it. */
  eventValue: unknown = undefined;
  /** @internal */
  rootRun: NodeRunContext | undefined = undefined;

  constructor(readonly root: Node) {
    // Room for as many values as earlier runs from this root wrote.
    this.data = new RunData(root?.runDataPairs);
  }

  /**
   * Starts the run at the root; a failure is reported on the console. Returns once the root
   * has returned and every chain it continued has run as far as it could without waiting.
   */
  run(value: unknown): void {
    // Runs may start inside an effect; nothing they read should subscribe it.
    if (getListener() === null) chains.drive(this, value);
    else untrack(() => chains.drive(this, value));
    const written = this.data.size;
    if (written > (this.root.runDataPairs ?? 0)) this.root.runDataPairs = written;
    idleRunObjects.afterRun();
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
    const linked = output.linkedInput;
    if (linked === undefined) return;
    try {
      const running = this.runNode(linked.node);
      if (running) running.then(undefined, reportUnawaitedFailure);
    } catch (error) {
      reportUnawaitedFailure(error);
    }
  }

  /**
   * @internal Runs the node linked to an exec or scope output; returns a promise only when
   * its run did not complete at once. Throws what the run threw synchronously.
   */
  runLinked(output: ExecOutput | ScopeOutput): void | Promise<void> {
    let node: Node;
    if (output.variant === "Exec") {
      const linked = output.linkedInput;
      if (linked === undefined) return;
      node = linked.node;
    } else {
      const linked = output.connection();
      if (linked.isNone()) return;
      node = linked.value.node;
    }
    return getListener() === null ? this.runNode(node) : untrack(() => this.runNode(node));
  }

  /** @internal Runs the root's own run; what it continues is left to the caller. */
  startRoot(value: unknown): void {
    const root = this.root;
    nodeRan.emit(root);
    try {
      const rootRun = new NodeRunContext(this, root, root.ioReturn, undefined, undefined, undefined);
      this.eventValue = value;
      this.rootRun = rootRun;
      const result = root.schema.run(rootRun);
      // The usual root hands back what `exec` returned: already settled when its chain ran at once.
      if (result !== settled && isPromise(result)) result.then(undefined, reportUnawaitedFailure);
    } catch (error) {
      reportUnawaitedFailure(error);
    }
  }

  /**
   * Runs the node, synchronously as far as its pure sources and its run allow; returns a
   * promise only when something had to be waited for. A pure node evaluated for an input of
   * another node's run gets the `reader` run, that `input` and the `output` linked to it.
   */
  private runNode(node: Node, reader?: NodeRunContext, input?: DataInput, output?: DataOutput): void | Promise<void> {
    if (reader === undefined) {
      // A source is pure: its reader checked that.
      if (node.runKind === "event") throw new Error("Cannot exec an Event node!");
      // A pure node run on its own keeps its values in the run's data: an earlier
      // evaluation's must not pass for this one's, so a reader of a failed evaluation finds
      // no data.
      if (node.runKind === "pure") this.forgetOutputs(node);
    }
    const plan = runPlanOf(node);
    const ctx = new NodeRunContext(this, node, plan.io, reader, input, output);
    nodeRan.emit(node);
    const sources = plan.sources;
    let pending: Promise<unknown>[] | undefined;
    for (let at = 0; at < sources.length; at += 2) {
      const linked = sources[at + 1] as DataOutput;
      try {
        // Evaluated afresh for each input; the value goes to this input of this run only.
        const evaluation = this.runNode(linked.node, ctx, sources[at] as DataInput, linked);
        if (evaluation) (pending ??= []).push(evaluation);
      } catch {
        // A failed pure source does not stop the node; reading its value fails instead.
      }
    }
    if (pending) return Promise.allSettled(pending).then(() => callRun(node, plan, ctx));
    return callRun(node, plan, ctx);
  }

  private forgetOutputs(node: Node): void {
    for (const pin of node.io.outputs) if (pin instanceof DataOutput) this.data.delete(pin);
  }
}

function callRun(node: Node, plan: RunPlan, ctx: NodeRunContext): void | Promise<void> {
  const run = plan.packageRun;
  if (run === undefined) {
    const result = node.schema.run(ctx);
    return isPromise(result) ? result : undefined;
  }
  // What the schema's own `run` does, without calling through it: the package's run gets its
  // own pins, and an "exec" node's chain goes on after it without being waited for.
  const ran = run(ctx);
  const out = plan.out;
  if (out === undefined) return isPromise(ran) ? ran : undefined;
  if (isPromise(ran)) return ran.then(() => ctx.continueAfter(out));
  ctx.continueAfter(out);
}

/** Marks an evaluation of a pure source that has not set the output its reader asked for. */
const notDelivered: unique symbol = Symbol("notDelivered");

/**
 * The `ctx` a node's run gets: bound to that node and its run. A pure node evaluated for one
 * input of another node's run (a source) gets one too, with that reader, input and output set:
 * it hands the value of that output to that run, and to nobody else. One class for both, so
 * the calls packages make on a `ctx` all meet objects of one shape. It is also the record of
 * arguments the run is called with (its `ctx` is itself): one object per node run, not two.
 */
class NodeRunContext implements RunContext, RunArgs {
  /** @internal The evaluations of this run's pure sources, latest first. */
  sources: NodeRunContext | undefined = undefined;
  /** @internal A source's next evaluation for the same reader. */
  readonly next: NodeRunContext | undefined;
  /** @internal A source's value, once it has set it. */
  value: unknown = notDelivered;
  /** The node's `ioReturn`; a package's own wrapper may put its part of it here. */
  io: unknown;

  constructor(
    private readonly execution: ExecutionContext,
    private readonly node: Node,
    io: unknown,
    reader: NodeRunContext | undefined,
    /** @internal The input a source is evaluated for; undefined for other runs. */
    readonly input: DataInput | undefined,
    private readonly output: DataOutput | undefined,
  ) {
    this.io = io;
    if (reader === undefined) this.next = undefined;
    else {
      this.next = reader.sources;
      reader.sources = this;
    }
  }

  get ctx(): RunContext {
    return this;
  }

  /** The event's value; given to the node that started the run only. */
  get data(): unknown {
    return this.execution.rootRun === this ? this.execution.eventValue : undefined;
  }

  get properties(): NormalisedProperties<Properties> {
    return this.node.schema.properties;
  }

  get graph(): Graph {
    return this.node.graph;
  }

  // A getter, not a field: one word less in every run's context.
  get getProperty(): GetProperty {
    return this.node.getProperty;
  }

  exec(output: ExecOutput): Promise<void> {
    let running: void | Promise<void>;
    try {
      running = this.execution.runLinked(output);
    } catch (error) {
      return reportIfUnobserved(Promise.reject(error));
    }
    // A run that completed at once cannot fail later: nothing to watch.
    return running ? reportIfUnobserved(running) : settled;
  }

  execScope(output: ScopeOutput, data: Record<string, unknown>): Promise<void> {
    if (output.connection().isNone()) return settled;
    this.execution.data.set(output, data);
    return this.exec(output as unknown as ExecOutput);
  }

  /**
   * Runs the linked node; returns its run's own promise only while that run is going. Whoever
   * calls this waits for what it gets back, so a failure needs no watching here.
   */
  [execLinked](output: ExecOutput | ScopeOutput, scopeData?: Record<string, unknown>): void | Promise<void> {
    if (output.variant === "Scope") {
      if (output.connection().isNone()) return;
      this.execution.data.set(output, scopeData);
    }
    return this.execution.runLinked(output);
  }

  /**
   * Starts the chain behind an exec output without waiting; a failure there ends that chain.
   * It runs once the call that ran this node has returned, so that call completes first.
   */
  [continueChain](output: ExecOutput): void {
    this.continueAfter(output);
  }

  /** @internal The same, for the engine's own calls. */
  continueAfter(output: ExecOutput): void {
    // A chain's last node has nothing to continue; queuing it would only cost a drain.
    if (output.linkedInput !== undefined) chains.push(this.execution, output);
  }

  setOutput(output: DataOutput, value: unknown): void {
    const wanted = this.output;
    if (wanted === undefined) this.execution.data.set(output, value);
    // A source's other outputs have no reader in this evaluation.
    else if (output === wanted) this.value = value;
  }

  /** Drops what an earlier pass of this node wrote to the output, so a reader finds no data. */
  [clearOutput](output: DataOutput): void {
    if (this.output === undefined) this.execution.data.delete(output);
    else if (output === this.output) this.value = notDelivered;
  }

  getInput(input: DataInput | ScopeInput): never {
    if (input.variant === "Scope") return this.storedFor(input, input.connection().toNullable());
    const source = input.linkedOutput;
    if (source === undefined) {
      const fallback = input.defaultValue;
      return (fallback === null || fallback === undefined ? input.type.default() : fallback) as never;
    }
    return isPure(source.node) ? this.deliveredTo(input) : this.storedFor(input, source);
  }

  getVariable(scope: VariableScope, id: number): Option<Variable> {
    const found = this.variable(scope, id);
    return found === undefined ? None : found.asFound;
  }

  setVariable(scope: VariableScope, id: number, value: unknown): void {
    const found = this.variable(scope, id);
    if (found !== undefined) found.value = value;
  }

  /**
   * A plain loop over the list itself, not its store wrapper: runs look variables up often, and
   * a search callback or a proxy read per member costs more than the search.
   */
  private variable(scope: VariableScope, id: number): Variable | undefined {
    const listed = scope === "graph" ? this.node.graph.variables : this.node.graph.project.core.project.variables;
    const variables = (listed as { [$RAW]?: Variable[] })[$RAW] ?? listed;
    for (let at = 0; at < variables.length; at++) {
      const candidate = variables[at]!;
      if (candidate.id === id) return candidate;
    }
    return undefined;
  }

  /** What an exec node of this run wrote to the linked output; an unlinked scope input has nothing. */
  private storedFor(input: DataInput | ScopeInput, source: DataOutput | ScopeOutput | null): never {
    if (source === null) return undefined as never;
    const data = this.execution.data;
    // One lookup on the common path; `has` only tells a stored undefined from no data.
    const value = data.get(source);
    if (value === undefined && !data.has(source)) throw dataNotFound(input);
    return value as never;
  }

  /** A source that failed, or was not evaluated for this run, delivered nothing. */
  private deliveredTo(input: DataInput): never {
    for (let source = this.sources; source !== undefined; source = source.next) {
      if (source.input !== input) continue;
      if (source.value === notDelivered) break;
      return source.value as never;
    }
    throw dataNotFound(input);
  }
}

function dataNotFound(input: DataInput | ScopeInput): Error {
  return new Error(`Data not found for input '${input.id}'!`);
}

/**
 * A run and a node run that never start, so that the script engine keeps the hidden classes it
 * made for these objects. Between bursts of events often no run is alive, and then nothing else
 * holds them: a full collection drops them, and with them every piece of code optimised for
 * runs, so that the next events run cold again. Made after a real run (made before, they end
 * up with classes the real runs soon leave), and made afresh now and then for the same reason.
 */
class IdleRunObjects {
  private kept: readonly object[] = [];
  private countdown = 0;

  /** Called after each run started from outside the engine. */
  afterRun(): void {
    if (--this.countdown > 0) return;
    this.countdown = RENEW_IDLE_AFTER;
    const run = new ExecutionContext(undefined as unknown as Node);
    this.kept = [run, new NodeRunContext(run, {} as Node, undefined, undefined, undefined, undefined)];
  }
}

/** Runs between two renewals of the idle run objects. */
const RENEW_IDLE_AFTER = 4096;

const idleRunObjects = new IdleRunObjects();
