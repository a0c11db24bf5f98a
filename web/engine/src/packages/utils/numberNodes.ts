import type { DataInput, DataOutput } from "../../io/pins";
import type { Package } from "../../package/package";
import type { BaseType } from "../../types/base";
import { types } from "../../types/constructors";
import { computeInputs } from "./computeInputs";

type Kind = "int" | "float";
const typeOf = (kind: Kind): BaseType => (kind === "int" ? types.int : types.float);

/** A pure node of number inputs and one number output. */
function arithmetic(
  pkg: Package,
  name: string,
  inputs: { kind: Kind; id?: string; name?: string }[] | Kind,
  output: { kind: Kind; id?: string; name?: string } | Kind,
  compute: (...values: number[]) => number,
): void {
  const ins =
    typeof inputs === "string"
      ? [
          { kind: inputs, id: "one" },
          { kind: inputs, id: "two" },
        ]
      : inputs;
  const out = typeof output === "string" ? { kind: output } : output;
  pkg.createSchema({
    name,
    type: "pure",
    createIO: ({ io }) => ({
      inputs: ins.map((input) => io.dataInput({ id: input.id ?? "one", name: input.name, type: typeOf(input.kind) }) as DataInput),
      output: io.dataOutput({ id: out.id ?? "output", name: out.name, type: typeOf(out.kind) }) as DataOutput,
    }),
    run: ({ ctx, io }) => ctx.setOutput(io.output, computeInputs(ctx, io.inputs, compute)),
  });
}

function comparison(pkg: Package, name: string, kind: Kind): void {
  pkg.createSchema({
    name,
    type: "pure",
    createIO: ({ io }) => ({
      number: io.dataInput({ id: "number", name: "Number", type: typeOf(kind) }) as DataInput,
      compare: io.dataInput({ id: "compare", name: "Compare against", type: typeOf(kind) }) as DataInput,
      equal: io.dataOutput({ id: "outputE", name: "Equal", type: types.bool }),
      greater: io.dataOutput({ id: "outputG", name: "Greater", type: types.bool }),
      less: io.dataOutput({ id: "outputL", name: "Less", type: types.bool }),
    }),
    run: ({ ctx, io }) => {
      const a = ctx.getInput(io.number) as number;
      const b = ctx.getInput(io.compare) as number;
      ctx.setOutput(io.equal, a === b);
      ctx.setOutput(io.greater, a > b);
      ctx.setOutput(io.less, a < b);
    },
  });
}

export function addNumberNodes(pkg: Package): void {
  arithmetic(pkg, "Add Ints", "int", "int", (a, b) => Math.floor(a + b));
  arithmetic(pkg, "Add Floats", "float", "float", (a, b) => a + b);
  arithmetic(pkg, "Subtract Ints", "int", "int", (a, b) => Math.floor(a - b));
  arithmetic(pkg, "Subtract Floats", "float", "float", (a, b) => a - b);
  arithmetic(pkg, "Multiply Ints", "int", "int", (a, b) => Math.floor(a * b));
  arithmetic(pkg, "Multiply Floats", "float", "float", (a, b) => a * b);
  arithmetic(pkg, "Divide Ints", "int", "int", (a, b) => Math.floor(a / b));
  arithmetic(pkg, "Divide Ints Exact", "int", "float", (a, b) => a / b);
  arithmetic(pkg, "Divide Floats", "float", "float", (a, b) => a / b);
  arithmetic(
    pkg,
    "Exponent Floats",
    [
      { kind: "float", id: "one", name: "Number" },
      { kind: "float", id: "two", name: "Exponent" },
    ],
    "float",
    (a, b) => a ** b,
  );
  for (const kind of ["int", "float"] as const) {
    arithmetic(
      pkg,
      kind === "int" ? "Remainder Int" : "Remainder Float",
      [
        { kind, id: "input", name: "Number" },
        { kind, id: "divisor", name: "Divisor" },
      ],
      { kind, id: "remainder", name: "Remainder" },
      (a, b) => a % b,
    );
  }
  arithmetic(pkg, "Min ints", "int", "int", Math.min);
  arithmetic(pkg, "Max ints", "int", "int", Math.max);
  arithmetic(pkg, "Min Floats", "float", "float", Math.min);
  arithmetic(pkg, "Max Floats", "float", "float", Math.max);
  arithmetic(
    pkg,
    "Round Float",
    [
      { kind: "float", id: "input" },
      { kind: "int", id: "decimal", name: "Decimal Places" },
    ],
    "float",
    (value, places) => Math.round(value * 10 ** places) / 10 ** places,
  );
  arithmetic(pkg, "Floor Float", [{ kind: "float", id: "input" }], "int", Math.floor);
  arithmetic(pkg, "Sin", [{ kind: "float", id: "one" }], "float", Math.sin);
  arithmetic(pkg, "Cos", [{ kind: "float", id: "one" }], "float", Math.cos);
  arithmetic(pkg, "Tan", [{ kind: "float", id: "one" }], "float", Math.tan);
  comparison(pkg, "Compare Int", "int");
  comparison(pkg, "Compare Float", "float");
  pkg.createSchema({
    name: "Equal",
    type: "pure",
    createIO: ({ io }) => {
      const w = io.wildcard("");
      return {
        one: io.dataInput({ id: "one", type: types.wildcard(w) }),
        two: io.dataInput({ id: "two", type: types.wildcard(w) }),
        equal: io.dataOutput({ id: "equal", type: types.bool }),
      };
    },
    // Primitives by value (not-a-number equals nothing), lists, maps and records by identity.
    run: ({ ctx, io }) => ctx.setOutput(io.equal, ctx.getInput(io.one) === ctx.getInput(io.two)),
  });
}
