import type { Package } from "../../package/package";
import type { BaseType } from "../../types/base";
import { types } from "../../types/constructors";
import { jsonToJs, jsonType, type JSONValue } from "../json";
import { stringToFloat, stringToInt, stringToIntInBase } from "./parseNumbers";

/** A pure node with one input and one output. */
function convert(
  pkg: Package,
  name: string,
  input: { id: string; type: BaseType },
  output: { id: string; type: BaseType },
  compute: (value: never) => unknown,
): void {
  pkg.createSchema({
    name,
    type: "pure",
    createIO: ({ io }) => ({ input: io.dataInput(input), output: io.dataOutput(output) }),
    run: ({ ctx, io }) => ctx.setOutput(io.output, compute(ctx.getInput(io.input) as never) as never),
  });
}

/** A pure node that hands its input on unchanged. */
function make(pkg: Package, name: string, type: BaseType): void {
  convert(pkg, name, { id: "input", type }, { id: "output", type }, (value) => value);
}

export function addConversionNodes(pkg: Package): void {
  convert(pkg, "Int to String", { id: "int", type: types.int }, { id: "string", type: types.string }, (n: number) => String(n));
  pkg.createSchema({
    name: "Int to String (specify base)",
    type: "pure",
    createIO: ({ io }) => ({
      int: io.dataInput({ id: "int", type: types.int }),
      base: io.dataInput({ id: "base", name: "Base", type: types.int }),
      output: io.dataOutput({ id: "string", type: types.string }),
    }),
    // A base outside 2 to 36 fails the run (toString refuses it).
    run: ({ ctx, io }) => ctx.setOutput(io.output, ctx.getInput(io.int).toString(ctx.getInput(io.base))),
  });
  convert(pkg, "Float to String", { id: "float", type: types.float }, { id: "string", type: types.string }, (n: number) => String(n));
  convert(pkg, "Bool to String", { id: "bool", type: types.bool }, { id: "string", type: types.string }, (b: boolean) => String(b));
  convert(pkg, "String to Int", { id: "string", type: types.string }, { id: "int", type: types.option(types.int) }, stringToInt);
  pkg.createSchema({
    name: "String to int (specify base)",
    type: "pure",
    createIO: ({ io }) => ({
      string: io.dataInput({ id: "string", type: types.string }),
      base: io.dataInput({ id: "base", name: "Base", type: types.int }),
      output: io.dataOutput({ id: "int", type: types.option(types.int) }),
    }),
    run: ({ ctx, io }) => ctx.setOutput(io.output, stringToIntInBase(ctx.getInput(io.string), ctx.getInput(io.base))),
  });
  convert(pkg, "String to Float", { id: "string", type: types.string }, { id: "float", type: types.option(types.float) }, stringToFloat);
  convert(pkg, "Float to Int", { id: "in", type: types.float }, { id: "out", type: types.int }, Math.round);
  convert(pkg, "Int to Float", { id: "in", type: types.int }, { id: "out", type: types.float }, (n: number) => n);
  pkg.createSchema({
    name: "Stringify JSON",
    type: "pure",
    createIO: ({ io }) => ({
      input: io.dataInput({ id: "in", name: "Json", type: jsonType() }),
      output: io.dataOutput({ id: "string", name: "String", type: types.string }),
    }),
    // The JSON writer turns non-finite numbers into null.
    run: ({ ctx, io }) => ctx.setOutput(io.output, JSON.stringify(jsonToJs(ctx.getInput(io.input) as JSONValue))),
  });
  pkg.createSchema({
    name: "Make Any",
    type: "pure",
    createIO: ({ io }) => {
      const w = io.wildcard("");
      return {
        input: io.dataInput({ id: "input", type: types.wildcard(w) }),
        output: io.dataOutput({ id: "output", type: types.wildcard(w) }),
      };
    },
    run: ({ ctx, io }) => ctx.setOutput(io.output, ctx.getInput(io.input)),
  });
  make(pkg, "Make String", types.string);
  make(pkg, "Make Int", types.int);
  make(pkg, "Make Float", types.float);
}
