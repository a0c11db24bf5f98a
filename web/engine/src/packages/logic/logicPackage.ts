import type { Core } from "../../package/core";
import { Package } from "../../package/package";
import { types } from "../../types/constructors";
import type { ExecOutput } from "../../io/pins";
import { execNow, execScopeNow } from "../../execution/runContext";
import { countProperty, pinGroups } from "../pinGroups";

const booleanOperators: [string, (one: boolean, two: boolean) => boolean][] = [
  ["AND", (one, two) => one && two],
  ["NAND", (one, two) => !(one && two)],
  ["OR", (one, two) => one || two],
  ["NOR", (one, two) => !(one || two)],
  ["XOR", (one, two) => one !== two],
];

export function logicPackage(_core?: Core): Package {
  const pkg = new Package({ name: "Logic" });

  pkg.createSchema({
    name: "Branch",
    type: "base",
    createIO: ({ io }) => {
      io.execInput({ id: "exec" });
      return {
        condition: io.dataInput({ id: "condition", name: "Condition", type: types.bool }),
        true: io.execOutput({ id: "true", name: "True" }),
        false: io.execOutput({ id: "false", name: "False" }),
      };
    },
    run: ({ ctx, io }) => {
      // Starts the chosen chain and ends at once; a failure there ends that chain only.
      void ctx.exec(ctx.getInput(io.condition) ? io.true : io.false);
    },
  });

  pkg.createSchema({
    name: "Wait",
    type: "exec",
    createIO: ({ io }) => io.dataInput({ id: "delay", name: "Wait in ms", type: types.int }),
    run: async ({ ctx, io }) => {
      const delay = ctx.getInput(io);
      if (delay > 0) await new Promise((resolve) => setTimeout(resolve, delay));
    },
  });

  for (const [name, operate] of booleanOperators) {
    pkg.createSchema({
      name,
      type: "pure",
      createIO: ({ io }) => ({
        one: io.dataInput({ id: "one", type: types.bool }),
        two: io.dataInput({ id: "two", type: types.bool }),
        value: io.dataOutput({ id: "value", type: types.bool }),
      }),
      run: ({ ctx, io }) => ctx.setOutput(io.value, operate(ctx.getInput(io.one), ctx.getInput(io.two))),
    });
  }

  pkg.createSchema({
    name: "NOT",
    type: "pure",
    createIO: ({ io }) => ({
      input: io.dataInput({ id: "input", type: types.bool }),
      output: io.dataOutput({ id: "output", type: types.bool }),
    }),
    run: ({ ctx, io }) => ctx.setOutput(io.output, !ctx.getInput(io.input)),
  });

  pkg.createSchema({
    name: "Conditional",
    type: "pure",
    createIO: ({ io }) => {
      const w = types.wildcard(io.wildcard(""));
      return {
        condition: io.dataInput({ id: "condition", name: "Condition", type: types.bool }),
        trueValue: io.dataInput({ id: "trueValue", name: "True", type: w }),
        falseValue: io.dataInput({ id: "falseValue", name: "False", type: w }),
        output: io.dataOutput({ id: "output", type: w }),
      };
    },
    run: ({ ctx, io }) => {
      const chosen = ctx.getInput(io.condition) ? io.trueValue : io.falseValue;
      ctx.setOutput(io.output, ctx.getInput(chosen));
    },
  });

  pkg.createSchema({
    name: "For Each",
    type: "base",
    createIO: ({ io }) => {
      const w = types.wildcard(io.wildcard(""));
      io.execInput({ id: "exec" });
      return {
        array: io.dataInput({ id: "array", name: "Array", type: types.list(w) }),
        body: io.scopeOutput({
          id: "body",
          name: "Loop Body",
          scope: (s) => {
            s.output({ id: "element", name: "Array Element", type: w });
            s.output({ id: "index", name: "Array Index", type: types.int });
          },
        }),
        completed: io.execOutput({ id: "completed", name: "Completed" }),
      };
    },
    run: async ({ ctx, io }) => {
      // Read once; the length is checked on every pass, so items the body appends are visited.
      const list = ctx.getInput(io.array);
      for (let index = 0; index < list.length; index++) {
        await execScopeNow(ctx, io.body, { element: list[index], index });
      }
      await execNow(ctx, io.completed);
    },
  });

  pkg.createSchema({
    name: "For Loop",
    type: "base",
    createIO: ({ io }) => {
      io.execInput({ id: "exec" });
      return {
        numberOfLoops: io.dataInput({ id: "numberOfLoops", name: "Times to Loop", type: types.int }),
        body: io.scopeOutput({
          id: "body",
          name: "Loop Body",
          scope: (s) => {
            s.output({ id: "index", name: "Array Index", type: types.int });
          },
        }),
        completed: io.execOutput({ id: "completed", name: "Completed" }),
      };
    },
    run: async ({ ctx, io }) => {
      for (let index = 0; index < ctx.getInput(io.numberOfLoops); index++) {
        await execScopeNow(ctx, io.body, { index });
      }
      await execNow(ctx, io.completed);
    },
  });

  pkg.createSchema({
    name: "Switch",
    type: "base",
    properties: { number: countProperty("Keys") },
    createIO: ({ io, ctx, properties }) => {
      const w = types.wildcard(io.wildcard(""));
      const groups = pinGroups(io, ctx.getProperty(properties.number));
      io.execInput({ id: "exec" });
      const switchOn = io.dataInput({ id: "switchOn", name: "Data In", type: w });
      const keys = groups.map((i) => io.dataInput({ id: `key-${i}`, type: w }));
      const fallback = io.execOutput({ id: "exec", name: "Default" });
      const switchOut = io.dataOutput({ id: "switchOut", name: "Data Out", type: w });
      const outputs = groups.map((i) => io.execOutput({ id: `key-${i}` }));
      return { switchOn, keys, fallback, switchOut, outputs };
    },
    run: async ({ ctx, io }) => {
      const value = ctx.getInput(io.switchOn);
      ctx.setOutput(io.switchOut, value);
      // Primitives match by value; lists, maps and records by identity.
      let chosen: ExecOutput = io.fallback;
      for (const [i, key] of io.keys.entries()) {
        if (ctx.getInput(key) === value) {
          chosen = io.outputs[i]!;
          break;
        }
      }
      await execNow(ctx, chosen);
    },
  });

  return pkg;
}
