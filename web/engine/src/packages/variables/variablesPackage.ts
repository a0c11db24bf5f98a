import { createComputed, untrack } from "solid-js";
import type { DataInput, DataOutput, ExecOutput } from "../../io/pins";
import type { Node } from "../../model/node";
import type { Variable } from "../../model/variable";
import type { Core } from "../../package/core";
import { Package } from "../../package/package";
import type { ChoicePropertyDefinition } from "../../package/properties";
import type { NodeConfigContext } from "../../package/schema";
import { createEventBus } from "../../util/eventBus";

const graphVariable: ChoicePropertyDefinition = {
  name: "Variable",
  source: ({ node }: { node: Node }) => node.graph.variables.map((v) => ({ id: String(v.id), display: v.name })),
};

const projectVariable: ChoicePropertyDefinition = {
  name: "Variable",
  source: ({ node }: { node: Node }) => node.graph.project.variables.map((v) => ({ id: String(v.id), display: v.name })),
};

/** The variable the node's property names, while it exists. */
function chosen(variables: readonly Variable[], id: string | undefined): Variable | undefined {
  if (id === undefined) return undefined;
  return variables.find((variable) => String(variable.id) === id);
}

type Scope = "graph" | "project";

function variablesOf(scope: Scope, ctx: NodeConfigContext): readonly Variable[] {
  return scope === "graph" ? ctx.graph.variables : ctx.graph.project.variables;
}

function addGetter(pkg: Package, name: string, scope: Scope, property: ChoicePropertyDefinition): void {
  pkg.createSchema({
    name,
    type: "pure",
    properties: { variable: property },
    createIO: ({ io, ctx, properties }) => {
      const variable = chosen(variablesOf(scope, ctx), ctx.getProperty(properties.variable));
      if (variable === undefined) return undefined;
      return { id: variable.id, output: io.dataOutput({ id: "", name: variable.name, type: variable.type }) as DataOutput };
    },
    run: ({ ctx, io }) => {
      if (io === undefined) return;
      // Read on every run of every reader: no callback to allocate.
      const variable = ctx.getVariable(scope, io.id);
      if (variable.isSome()) ctx.setOutput(io.output, variable.value.value);
    },
  });
}

function addSetter(pkg: Package, name: string, scope: Scope, property: ChoicePropertyDefinition): void {
  pkg.createSchema({
    name,
    type: "exec",
    properties: { variable: property },
    createIO: ({ io, ctx, properties }) => {
      const variable = chosen(variablesOf(scope, ctx), ctx.getProperty(properties.variable));
      if (variable === undefined) return undefined;
      return { id: variable.id, input: io.dataInput({ id: "", name: variable.name, type: variable.type }) as DataInput };
    },
    run: ({ ctx, io }) => {
      if (io === undefined) return;
      ctx.setVariable(scope, io.id, ctx.getInput(io.input));
    },
  });
}

/** What a "Graph Variable Changed" run is started with. */
interface VariableChange {
  value: unknown;
  previous: unknown;
}

export function variablesPackage(_core: Core): Package {
  const pkg = new Package({ name: "Variables" });
  addGetter(pkg, "Get Graph Variable", "graph", graphVariable);
  addSetter(pkg, "Set Graph Variable", "graph", graphVariable);
  addGetter(pkg, "Get Project Variable", "project", projectVariable);
  addSetter(pkg, "Set Project Variable", "project", projectVariable);

  pkg.createSchema({
    name: "Graph Variable Changed",
    type: "event",
    properties: { variable: graphVariable },
    createIO: ({ io, ctx, properties }) => {
      const exec: ExecOutput = io.execOutput({ id: "exec" });
      const variable = chosen(ctx.graph.variables, ctx.getProperty(properties.variable));
      if (variable === undefined) return { exec, outputs: undefined };
      return {
        exec,
        outputs: {
          value: io.dataOutput({ id: "output", name: variable.name, type: variable.type }) as DataOutput,
          previous: io.dataOutput({ id: "previousOutput", name: "Previous Value", type: variable.type }) as DataOutput,
        },
      };
    },
    createListener: ({ ctx, properties }) => {
      const bus = createEventBus<VariableChange>();
      const variable = chosen(ctx.graph.variables, ctx.getProperty(properties.variable));
      if (variable === undefined) return bus;
      // Only a replacement fires: the store notifies no write of the value it already holds,
      // and the value held when the listener starts is the baseline, not a change.
      let previous = untrack(() => variable.value);
      createComputed(() => {
        const value = variable.value;
        if (Object.is(value, previous)) return;
        const change = { value, previous };
        previous = value;
        bus.emit(change);
      });
      return bus;
    },
    run: ({ ctx, io, data }) => {
      const change = data as VariableChange;
      if (io.outputs !== undefined) {
        ctx.setOutput(io.outputs.value, change.value);
        ctx.setOutput(io.outputs.previous, change.previous);
      }
      return ctx.exec(io.exec);
    },
  });
  return pkg;
}
