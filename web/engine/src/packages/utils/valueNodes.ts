import { ReactiveMap } from "@solid-primitives/map";
import { DataOutput, ExecOutput, ScopeOutput, type DataInput, type OutputPin } from "../../io/pins";
import { execNow } from "../../execution/runContext";
import { Some, type Option } from "../../option/option";
import type { Package } from "../../package/package";
import { types } from "../../types/constructors";
import { EnumType } from "../../types/enum";
import type { EnumValue } from "../../types/enumDefinition";
import type { StructField } from "../../types/structDefinition";
import { OptionType } from "../../types/option";
import { StructType } from "../../types/struct";
import type { Wildcard } from "../../wildcard/wildcard";

/** What the wildcard resolves to right now; reading it makes the node rebuild on a change. */
function resolved(wildcard: Wildcard) {
  const value = wildcard.value();
  return value.isSome() ? value.value : undefined;
}

/** Primitives by value with not-a-number equal to itself; everything else by identity. */
const sameValue = (a: unknown, b: unknown) => a === b || (Number.isNaN(a) && Number.isNaN(b));

function optionNode(pkg: Package, name: string, compute: (option: Option<unknown>) => boolean): void {
  pkg.createSchema({
    name,
    type: "pure",
    createIO: ({ io }) => ({
      input: io.dataInput({ id: "input", type: types.option(types.wildcard(io.wildcard(""))) }),
      output: io.dataOutput({ id: "output", type: types.bool }),
    }),
    run: ({ ctx, io }) => ctx.setOutput(io.output, compute(ctx.getInput(io.input) as Option<unknown>)),
  });
}

/** An exec node whose output hands on its input's value, transformed. */
function passOn(pkg: Package, name: string, transform: (value: unknown) => unknown): void {
  pkg.createSchema({
    name,
    type: "exec",
    createIO: ({ io }) => {
      const w = io.wildcard("");
      return { input: io.dataInput({ id: "", type: types.wildcard(w) }), output: io.dataOutput({ id: "", type: types.wildcard(w) }) };
    },
    run: ({ ctx, io }) => ctx.setOutput(io.output, transform(ctx.getInput(io.input))),
  });
}

export function addValueNodes(pkg: Package): void {
  pkg.createSchema({
    name: "List Includes",
    type: "pure",
    createIO: ({ io }) => {
      const w = io.wildcard("");
      return {
        input: io.dataInput({ id: "input", type: types.wildcard(w) }),
        list: io.dataInput({ id: "list", type: types.list(types.wildcard(w)) }),
        output: io.dataOutput({ id: "output", type: types.bool }),
      };
    },
    run: ({ ctx, io }) => {
      const input = ctx.getInput(io.input);
      ctx.setOutput(
        io.output,
        (ctx.getInput(io.list) as unknown[]).some((item) => sameValue(item, input)),
      );
    },
  });
  pkg.createSchema({
    name: "List Length",
    type: "pure",
    createIO: ({ io }) => ({
      list: io.dataInput({ id: "list", type: types.list(types.wildcard(io.wildcard(""))) }),
      output: io.dataOutput({ id: "output", type: types.int }),
    }),
    run: ({ ctx, io }) => ctx.setOutput(io.output, (ctx.getInput(io.list) as unknown[]).length),
  });
  pkg.createSchema({
    name: "Unwrap Option",
    type: "pure",
    createIO: ({ io }) => {
      const w = io.wildcard("");
      return {
        input: io.dataInput({ id: "input", type: types.option(types.wildcard(w)) }),
        output: io.dataOutput({ id: "output", type: types.wildcard(w) }),
      };
    },
    run: ({ ctx, io }) => ctx.setOutput(io.output, (ctx.getInput(io.input) as Option<unknown>).unwrap()),
  });
  pkg.createSchema({
    name: "Unwrap Option Or",
    type: "pure",
    createIO: ({ io }) => {
      const w = io.wildcard("");
      return {
        input: io.dataInput({ id: "input", type: types.option(types.wildcard(w)) }),
        or: io.dataInput({ id: "or", type: types.wildcard(w) }),
        output: io.dataOutput({ id: "output", type: types.wildcard(w) }),
      };
    },
    run: ({ ctx, io }) => {
      const option = ctx.getInput(io.input) as Option<unknown>;
      ctx.setOutput(io.output, option.isSome() ? option.value : ctx.getInput(io.or));
    },
  });
  optionNode(pkg, "Is Option Some", (option) => option.isSome());
  optionNode(pkg, "Is Option None", (option) => option.isNone());
  pkg.createSchema({
    name: "Make Some",
    type: "pure",
    createIO: ({ io }) => {
      const w = io.wildcard("");
      return {
        input: io.dataInput({ id: "in", type: types.wildcard(w) }),
        output: io.dataOutput({ id: "out", type: types.option(types.wildcard(w)) }),
      };
    },
    run: ({ ctx, io }) => ctx.setOutput(io.output, Some(ctx.getInput(io.input))),
  });

  pkg.createSchema({
    name: "Break Struct",
    type: "pure",
    createIO: ({ io }) => {
      const w = io.wildcard("");
      const input = io.dataInput({ id: "", type: types.wildcard(w) });
      const type = resolved(w);
      if (!(type instanceof StructType)) return { input, outputs: [] as DataOutput[] };
      const outputs = Object.values(type.struct.fields as Record<string, StructField>).map(
        (field) => io.dataOutput({ id: field.id, name: field.name || field.id, type: field.type }) as DataOutput,
      );
      return { input, outputs };
    },
    run: ({ ctx, io }) => {
      const record = ctx.getInput(io.input) as Record<string, unknown>;
      for (const output of io.outputs) ctx.setOutput(output, record[output.id]);
    },
  });
  pkg.createSchema({
    name: "Create Struct",
    type: "pure",
    createIO: ({ io }) => {
      const w = io.wildcard("");
      const output = io.dataOutput({ id: "", type: types.wildcard(w) });
      const type = resolved(w);
      if (!(type instanceof StructType)) return { output, inputs: [] as DataInput[] };
      const inputs = Object.values(type.struct.fields as Record<string, StructField>).map(
        (field) => io.dataInput({ id: field.id, name: field.id, type: field.type }) as DataInput,
      );
      return { output, inputs };
    },
    run: ({ ctx, io }) => {
      const record: Record<string, unknown> = {};
      for (const input of io.inputs) record[input.id] = ctx.getInput(input);
      ctx.setOutput(io.output, record);
    },
  });

  pkg.createSchema({
    name: "Match",
    type: "base",
    createIO: ({ io }) => {
      io.execInput({ id: "exec" });
      const w = io.wildcard("");
      const data = io.dataInput({ id: "data", type: types.wildcard(w) });
      const type = resolved(w);
      const outputs = new Map<string, OutputPin>();
      if (type instanceof OptionType) {
        outputs.set("none", io.execOutput({ id: "none", name: "None" }));
        outputs.set(
          "some",
          io.scopeOutput({ id: "some", name: "Some", scope: (scope) => scope.output({ id: "value", type: type.inner }) }),
        );
        return { data, kind: "option" as const, outputs };
      }
      if (type instanceof EnumType) {
        for (const variant of type.inner.variants) {
          const variantData = variant.data;
          const pin =
            variantData === null
              ? io.execOutput({ id: variant.name, name: variant.name })
              : io.scopeOutput({
                  id: variant.name,
                  name: variant.name,
                  scope: (scope) => {
                    for (const [key, memberType] of Object.entries(variantData)) scope.output({ id: key, type: memberType });
                  },
                });
          outputs.set(variant.name, pin);
        }
        return { data, kind: "enum" as const, outputs };
      }
      return { data, kind: "none" as const, outputs };
    },
    run: ({ ctx, io }) => {
      // The chain started here runs on by itself; the match is done once it has started.
      if (io.kind === "option") {
        const option = ctx.getInput(io.data) as Option<unknown>;
        if (option.isSome()) void ctx.execScope(io.outputs.get("some") as ScopeOutput, { value: option.value });
        else void ctx.exec(io.outputs.get("none") as ExecOutput);
      } else if (io.kind === "enum") {
        const value = ctx.getInput(io.data) as EnumValue;
        const output = io.outputs.get(value.variant);
        if (output instanceof ScopeOutput) void ctx.execScope(output, (value.data ?? {}) as Record<string, unknown>);
        else if (output instanceof ExecOutput) void ctx.exec(output);
      }
    },
  });

  pkg.createSchema({
    name: "Break Scope",
    type: "base",
    createIO: ({ io }) => {
      const input = io.scopeInput({ id: "" });
      const scope = input.scope();
      if (scope.isNone()) return { input, exec: undefined, outputs: [] as DataOutput[] };
      const exec = io.execOutput({ id: "" });
      const outputs = scope.value.outputs.map((value) => io.dataOutput({ id: value.id, name: value.name, type: value.type }) as DataOutput);
      return { input, exec, outputs };
    },
    // Hands back the linked run's own promise rather than awaiting it: a loop body that opens
    // with this node then costs its loop one wait per pass, not two.
    run: ({ ctx, io }) => {
      if (io.exec === undefined) return;
      const record = ctx.getInput(io.input) ?? {};
      for (const output of io.outputs) ctx.setOutput(output, record[output.id]);
      return execNow(ctx, io.exec);
    },
  });

  passOn(pkg, "Cache", (value) => value);
  passOn(pkg, "Copy", (value) => {
    if (Array.isArray(value)) return [...value];
    if (value instanceof Map) return new ReactiveMap(value);
    return value;
  });
}
