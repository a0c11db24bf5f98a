import { untrack } from "solid-js";
import { DataInput, type DataOutput } from "../../io/pins";
import type { Core } from "../../package/core";
import type { Package } from "../../package/package";
import { None, Some } from "../../option/option";
import { types } from "../../types/constructors";
import { computeInputs } from "./computeInputs";
import { createStringInputCount, storedCreateStringInputCount } from "./createStringInputs";
import { fillTemplate, parseTemplate, placeholderNames } from "./formatString";
import { compileRegex, namedGroups } from "./regex";

/** A pure node with string inputs and one output, computed from the inputs' values. */
function pureText<R extends string | boolean | number>(
  pkg: Package,
  name: string,
  inputs: { id: string; name?: string; type?: "string" | "int" }[],
  output: { id: string; type: "string" | "bool" | "int" },
  compute: (...values: never[]) => R,
): void {
  const outputType = output.type === "string" ? types.string : output.type === "bool" ? types.bool : types.int;
  pkg.createSchema({
    name,
    type: "pure",
    createIO: ({ io }) => ({
      inputs: inputs.map(
        (input) => io.dataInput({ id: input.id, name: input.name, type: input.type === "int" ? types.int : types.string }) as DataInput,
      ),
      output: io.dataOutput({ id: output.id, type: outputType }) as DataOutput,
    }),
    run: ({ ctx, io }) => ctx.setOutput(io.output, computeInputs(ctx, io.inputs, compute)),
  });
}

/** "$$", "$&", "$`" and "$'" in a replacement; every other "$" is literal, as with a text pattern. */
function replaceAll(input: string, find: string, replace: string): string {
  return input.replaceAll(find, replace);
}

function substring(input: string, start: number, end: number): string {
  const whole = (n: number) => Math.trunc(n) || 0;
  const to = whole(end);
  return input.substring(whole(start), to === 0 ? input.length : to);
}

/** How many of the names, from the first, a node needs so that each linked one has its pin. */
function lastLinked(names: readonly string[], isLinked: (name: string) => boolean): number {
  for (let i = names.length - 1; i >= 0; i--) if (isLinked(names[i]!)) return i + 1;
  return 0;
}

export function addTextNodes(pkg: Package, core: Core): void {
  pkg.createSchema({
    name: "Print",
    type: "exec",
    createIO: ({ io }) => io.dataInput({ id: "input", name: "Input", type: types.string }),
    run: ({ ctx, io }) => core.print(ctx.getInput(io)),
  });

  const replacePins = [
    { id: "input", name: "String" },
    { id: "find", name: "Find" },
    { id: "replace", name: "Replace" },
  ];
  pureText(
    pkg,
    "String Includes",
    [
      { id: "haystack", name: "String" },
      { id: "needle", name: "Includes" },
    ],
    { id: "bool", type: "bool" },
    (h: string, n: string) => h.includes(n),
  );
  pureText(pkg, "String Replace All", replacePins, { id: "out", type: "string" }, replaceAll);
  pureText(pkg, "String Replace First", replacePins, { id: "out", type: "string" }, (i: string, f: string, r: string) => i.replace(f, r));
  pureText(pkg, "String Length", [{ id: "input", name: "String" }], { id: "int", type: "int" }, (s: string) => s.length);
  pureText(
    pkg,
    "String Starts With",
    [
      { id: "input", name: "String" },
      { id: "prefix", name: "Starts With" },
    ],
    { id: "bool", type: "bool" },
    (s: string, p: string) => s.startsWith(p),
  );
  pureText(
    pkg,
    "Substring",
    [{ id: "input" }, { id: "start", name: "Start", type: "int" }, { id: "end", name: "End", type: "int" }],
    { id: "output", type: "string" },
    substring,
  );
  pureText(pkg, "String To Uppercase", [{ id: "input" }], { id: "output", type: "string" }, (s: string) => s.toUpperCase());
  pureText(pkg, "String To Lowercase", [{ id: "input" }], { id: "output", type: "string" }, (s: string) => s.toLowerCase());
  pureText(pkg, "Reverse String", [{ id: "input" }], { id: "output", type: "string" }, (s: string) => [...s].reverse().join(""));
  pureText(
    pkg,
    "Append String",
    ["one", "two", "three", "four", "five"].map((id) => ({ id })),
    { id: "output", type: "string" },
    (...texts: string[]) => texts.join(""),
  );

  pkg.createSchema({
    name: "Create String",
    type: "pure",
    createIO: ({ io }) => {
      // The previous build's inputs and their links decide how many there are now; a node read
      // from a file starts with the inputs it had, since its links attach only to inputs that exist.
      const previous = (io.previous?.inputs ?? []).filter((pin): pin is DataInput => pin instanceof DataInput);
      const count =
        io.previous === undefined && io.stored !== undefined
          ? io.pinCount(storedCreateStringInputCount(io.stored.inputIds), (linked) => storedCreateStringInputCount([...linked.inputs]))
          : io.pinCount(createStringInputCount(untrack(() => previous.map((pin) => pin.connection().isSome()))));
      const inputs: DataInput[] = [];
      for (let i = 1; i <= count; i++) inputs.push(io.dataInput({ id: String(i), type: types.string }) as DataInput);
      // Any link change of its inputs rebuilds the node.
      io.node.watchDataInputLinks();
      return { inputs, output: io.dataOutput({ id: "output", type: types.string }) as DataOutput };
    },
    run: ({ ctx, io }) => ctx.setOutput(io.output, io.inputs.map((input) => ctx.getInput(input)).join("")),
  });

  pkg.createSchema({
    name: "Split String",
    type: "pure",
    createIO: ({ io }) => ({
      input: io.dataInput({ id: "input", name: "String", type: types.string }),
      separator: io.dataInput({ id: "separator", name: "Separator", type: types.string }),
      output: io.dataOutput({ id: "output", type: types.list(types.string) }),
    }),
    run: ({ ctx, io }) => ctx.setOutput(io.output, ctx.getInput(io.input).split(ctx.getInput(io.separator))),
  });

  pkg.createSchema({
    name: "Nth Word",
    type: "pure",
    createIO: ({ io }) => ({
      input: io.dataInput({ id: "input", type: types.string }),
      index: io.dataInput({ id: "index", name: "N", type: types.int }),
      output: io.dataOutput({ id: "output", type: types.option(types.string) }),
    }),
    run: ({ ctx, io }) => {
      const words = ctx.getInput(io.input).trim().split(/\s+/);
      const n = ctx.getInput(io.index);
      ctx.setOutput(io.output, Number.isInteger(n) && n >= 0 && n < words.length ? Some(words[n]!) : None);
    },
  });

  pkg.createSchema({
    name: "Format String",
    type: "pure",
    properties: { string: { name: "String", type: types.string, default: "" } },
    createIO: ({ io, ctx, properties }) => {
      const pieces = parseTemplate(ctx.getProperty(properties.string));
      const inputs = new Map<string, DataInput<typeof types.string>>();
      const names = placeholderNames(pieces);
      const held = io.pinCount(names.length, (linked) => lastLinked(names, (name) => linked.inputs.has(name)));
      for (const name of names.slice(0, held)) inputs.set(name, io.dataInput({ id: name, name, type: types.string }));
      return { pieces, inputs, output: io.dataOutput({ id: "", type: types.string }) as DataOutput };
    },
    run: ({ ctx, io }) =>
      ctx.setOutput(
        io.output,
        // Placeholders past the most inputs a node may have read as empty text.
        fillTemplate(io.pieces, (name) => {
          const input = io.inputs.get(name);
          return input === undefined ? "" : ctx.getInput(input);
        }),
      ),
  });

  pkg.createSchema({
    name: "Execute Regex",
    type: "exec",
    properties: { regex: { name: "Regex", type: types.string, default: "" } },
    createIO: ({ io, ctx, properties }) => {
      const source = ctx.getProperty(properties.regex);
      const input = io.dataInput({ id: "", type: types.string }) as DataInput<typeof types.string>;
      const regex = compileRegex(source);
      if (regex === undefined) return { input, regex, groups: [] };
      const names = namedGroups(source);
      const held = io.pinCount(names.length, (linked) => lastLinked(names, (name) => linked.outputs.has(`group-${name}`)));
      const groups = names.slice(0, held).map((name) => ({
        name,
        output: io.dataOutput({ id: `group-${name}`, name, type: types.string }) as DataOutput,
      }));
      return { input, regex, groups };
    },
    run: ({ ctx, io }) => {
      if (io.regex === undefined) throw new Error("Invalid regex!");
      // A fresh copy per run: the compiled expression holds no match state between runs.
      const match = new RegExp(io.regex).exec(ctx.getInput(io.input));
      if (match === null) throw new Error("Input doesn't match regex");
      const values = io.groups.map(({ name, output }) => {
        const value = match.groups?.[name];
        if (value === undefined) throw new Error(`Group ${output.id} not found in regex result`);
        return [output, value] as const;
      });
      for (const [output, value] of values) ctx.setOutput(output, value);
    },
  });
}
