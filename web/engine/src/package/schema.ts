import type { IOBuilder } from "../io/ioBuilder";
import type { ExecInput, ExecOutput } from "../io/pins";
import type { Graph } from "../model/graph";
import type { RunContext } from "../execution/runContext";
import type { GetProperty } from "../model/node";
import type { EventBus } from "../util/eventBus";
import type { NormalisedProperties, PropertyDefinition } from "./properties";
import type { Package } from "./package";

export type SchemaType = "exec" | "pure" | "base" | "event";

export type Properties = Record<string, PropertyDefinition>;

/** What `createIO`, `createListener` and an `event` callback get to read the node's configuration. */
export interface NodeConfigContext {
  getProperty: GetProperty;
  graph: Graph;
}

export interface CreateIOArgs<P extends Properties = Properties> {
  io: IOBuilder;
  properties: NormalisedProperties<P>;
  ctx: NodeConfigContext;
  graph: Graph;
}

export interface RunArgs<P extends Properties = Properties, IO = unknown> {
  ctx: RunContext;
  io: IO;
  properties: NormalisedProperties<P>;
  graph: Graph;
  /** The event's value; given to the node that started the run only. */
  data?: unknown;
}

export interface ListenerArgs<P extends Properties = Properties> {
  properties: NormalisedProperties<P>;
  ctx: NodeConfigContext;
}

/** An event source as `createListener` returns it; as a rule a `createEventBus` bus. */
export type Listenable = Pick<EventBus<unknown>, "listen">;

export type RunResult = void | Promise<void>;

/** The pins every "exec" node gets before its own. */
export interface ExecPins {
  in: ExecInput;
  out: ExecOutput;
}

/** What a `createSchema` node's `createIO` wrapper returns: the package's result and the exec pins. */
export interface WrappedIO<IO> {
  custom: IO;
  default: ExecPins | undefined;
}

/** A node definition as packages declare it with `createSchema`. */
export interface SchemaDefinition<P extends Properties = Properties, IO = unknown> {
  name: string;
  type: SchemaType;
  properties?: P;
  createIO: (args: CreateIOArgs<P>) => IO;
  run: (args: RunArgs<P, IO>) => RunResult;
  createListener?: (args: ListenerArgs<P>) => Listenable;
}

/** A node definition bound to a package event name with `createEventSchema`. */
export interface EventSchemaDefinition<P extends Properties = Properties, IO = unknown> {
  name: string;
  event: string | ((args: ListenerArgs<P>) => string | undefined | null);
  properties?: P;
  createIO: (args: CreateIOArgs<P>) => IO;
  run: (args: RunArgs<P, IO>) => RunResult;
}

/** A registered node definition. */
export interface Schema<P extends Properties = Properties> {
  name: string;
  type?: SchemaType;
  properties: NormalisedProperties<P>;
  // Method syntax: each schema's run takes its own io shape.
  createIO(args: CreateIOArgs<P>): unknown;
  run(args: RunArgs<P, unknown>): RunResult;
  createListener?(args: ListenerArgs<P>): Listenable;
  event?: string | ((args: ListenerArgs<P>) => string | undefined | null);
  package: Package;
  /**
   * @internal For a schema made with `createSchema`: the package's own `run`. Runs call it
   * with the package's pins and continue an "exec" node's chain themselves, which is what
   * `run` does, without a call in between.
   */
  packageRun?(args: RunArgs<P, unknown>): RunResult;
}
