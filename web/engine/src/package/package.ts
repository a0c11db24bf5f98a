import { ReactiveMap } from "@solid-primitives/map";
import { lazy, type Component, type JSX } from "solid-js";
import { defineEnum, type Enum, type EnumBuilder, type EnumVariant } from "../types/enumDefinition";
import type { LazyDefinition } from "../types/lazy";
import { Struct, defineStruct, type StructBuilder, type StructFields } from "../types/structDefinition";
import { reportUnawaitedFailure } from "../execution/report";
import { continueChain, type RunContext } from "../execution/runContext";
import type { ExecOutput } from "../io/pins";
import type { Core } from "./core";
import { normaliseProperties } from "./properties";
import type { ResourceType } from "./resourceType";
import type { EventSchemaDefinition, ExecPins, Properties, RunArgs, RunResult, Schema, SchemaDefinition, WrappedIO } from "./schema";

/** A component whose props are checked bivariantly, so a package with a specific `ctx` is still a `Package`. */
export type SettingsComponent<Ctx> = { bivarianceHack(props: Ctx): JSX.Element }["bivarianceHack"];

export type SettingsLoader<Ctx> = () => Promise<{ default: SettingsComponent<Ctx> }>;

function isPromise(value: unknown): value is Promise<unknown> {
  return typeof (value as { then?: unknown } | null | undefined)?.then === "function";
}

function continueAfter(ctx: RunContext, out: ExecOutput): void {
  const start = ctx[continueChain];
  if (start) start.call(ctx, out);
  else queueMicrotask(() => void ctx.exec(out).then(undefined, reportUnawaitedFailure));
}

/**
 * Every schema gets the engine's fields in one order, whatever order its package wrote them
 * in: runs read them for every node, and one object shape keeps those reads fast. Fields the
 * engine does not know come after them, as given.
 */
function uniformSchema<P extends Properties>(definition: object, schema: Schema<P>): Schema<P> {
  const uniform: Schema<P> = {
    name: schema.name,
    type: schema.type,
    properties: schema.properties,
    createIO: schema.createIO,
    run: schema.run,
    createListener: schema.createListener,
    event: schema.event,
    package: schema.package,
    packageRun: schema.packageRun,
  };
  for (const [key, value] of Object.entries(definition)) {
    if (!(key in uniform)) (uniform as unknown as Record<string, unknown>)[key] = value;
  }
  return uniform;
}

export class Package<Ctx extends object = object> {
  readonly name: string;
  ctx: Ctx;
  /** The settings panel, loaded on first display; absent for packages without one. */
  readonly SettingsUI: SettingsComponent<Ctx> | undefined;
  readonly schemas = new ReactiveMap<string, Schema>();
  readonly structs = new Map<string, Struct>();
  readonly enums = new Map<string, Enum>();
  readonly resources = new Set<ResourceType>();
  core: Core | undefined = undefined;

  constructor(args: { name: string; ctx?: Ctx; SettingsUI?: SettingsLoader<Ctx> }) {
    this.name = args.name;
    this.ctx = args.ctx ?? ({} as Ctx);
    this.SettingsUI = args.SettingsUI
      ? (lazy(args.SettingsUI as () => Promise<{ default: Component<Ctx & Record<string, unknown>> }>) as SettingsComponent<Ctx>)
      : undefined;
  }

  createSchema<P extends Properties, IO>(definition: SchemaDefinition<P, IO>): this {
    const isExec = definition.type === "exec";
    const schema: Schema<P> = {
      ...definition,
      properties: normaliseProperties(definition.properties),
      createIO: (args): WrappedIO<IO> => {
        let exec: ExecPins | undefined;
        if (isExec) exec = { in: args.io.execInput({ id: "exec" }), out: args.io.execOutput({ id: "exec" }) };
        return { custom: definition.createIO(args), default: exec };
      },
      run: (args): RunResult => {
        const io = args.io as WrappedIO<IO>;
        // Each run gets arguments of its own from the engine: hand them on with the package's
        // pins in place of the wrapped pair instead of copying them on every run.
        args.io = io.custom;
        const ran = definition.run(args as RunArgs<P, IO>);
        // The node's own work ends here; its chain goes on without being waited for, and a
        // failure further on ends that chain only.
        if (!isExec || io.default === undefined) return ran;
        const out = io.default.out;
        if (isPromise(ran)) return ran.then(() => continueAfter(args.ctx, out));
        continueAfter(args.ctx, out);
      },
      packageRun: definition.run as Schema<P>["packageRun"],
      package: this,
    };
    this.schemas.set(schema.name, uniformSchema(definition, schema) as unknown as Schema);
    return this;
  }

  createEventSchema<P extends Properties, IO>(definition: EventSchemaDefinition<P, IO>): this {
    const schema: Schema<P> = {
      ...definition,
      properties: normaliseProperties(definition.properties),
      package: this,
    };
    this.schemas.set(schema.name, uniformSchema(definition, schema) as unknown as Schema);
    return this;
  }

  schema(name: string): Schema | undefined {
    return this.schemas.get(name);
  }

  registerType<T extends Struct | Enum>(definition: T): T {
    definition.source = { variant: "package", package: this.name };
    if (definition instanceof Struct) this.structs.set(definition.name, definition as Struct);
    else this.enums.set(definition.name, definition as Enum);
    return definition;
  }

  createEnum(name: string, build: (builder: EnumBuilder) => EnumVariant[] | LazyDefinition<EnumVariant[]>): Enum {
    return this.registerType(defineEnum(name, build));
  }

  createStruct<F extends StructFields>(name: string, build: (builder: StructBuilder) => F | LazyDefinition<F>): Struct<F> {
    return this.registerType(defineStruct(name, build));
  }

  registerResourceType<T extends ResourceType>(resourceType: T): T {
    resourceType.package = this;
    this.resources.add(resourceType);
    return resourceType;
  }

  emitEvent(event: { name: string; data: unknown }): void {
    this.core?.emitEvent(this, event);
  }
}
