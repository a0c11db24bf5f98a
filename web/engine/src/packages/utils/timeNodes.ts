import type { Package } from "../../package/package";
import { types } from "../../types/constructors";
import { parseDate } from "./dateParse";
import { formatDuration } from "./formatTime";

export function addRandomAndTimeNodes(pkg: Package): void {
  pkg.createSchema({
    name: "Random Float",
    type: "pure",
    createIO: ({ io }) => io.dataOutput({ id: "output", type: types.float }),
    run: ({ ctx, io }) => ctx.setOutput(io, Math.random()),
  });
  pkg.createSchema({
    name: "Random Float In Range",
    type: "pure",
    createIO: ({ io }) => ({
      min: io.dataInput({ id: "min", name: "Min", type: types.float }),
      max: io.dataInput({ id: "max", name: "Max", type: types.float }),
      output: io.dataOutput({ id: "output", type: types.float }),
    }),
    run: ({ ctx, io }) => {
      const min = ctx.getInput(io.min);
      ctx.setOutput(io.output, min + Math.random() * (ctx.getInput(io.max) - min));
    },
  });
  pkg.createSchema({
    name: "Random Integer",
    type: "pure",
    createIO: ({ io }) => io.dataOutput({ id: "output", type: types.int }),
    run: ({ ctx, io }) => ctx.setOutput(io, Math.round(Math.random())),
  });
  pkg.createSchema({
    name: "Random Integer In Range",
    type: "pure",
    createIO: ({ io }) => ({
      min: io.dataInput({ id: "min", name: "Min", type: types.int }),
      max: io.dataInput({ id: "max", name: "Max", type: types.int }),
      output: io.dataOutput({ id: "output", type: types.int }),
    }),
    run: ({ ctx, io }) => {
      const min = ctx.getInput(io.min);
      ctx.setOutput(io.output, Math.floor(Math.random() * (ctx.getInput(io.max) + 1 - min) + min));
    },
  });
  pkg.createSchema({
    name: "UUID",
    type: "exec",
    createIO: ({ io }) => io.dataOutput({ id: "uuid", name: "UUID", type: types.string }),
    run: ({ ctx, io }) => ctx.setOutput(io, crypto.randomUUID()),
  });
  pkg.createSchema({
    name: "Date Now (ms)",
    type: "pure",
    createIO: ({ io }) => io.dataOutput({ id: "time", name: "Time (ms)", type: types.int }),
    run: ({ ctx, io }) => ctx.setOutput(io, Date.now()),
  });
  pkg.createSchema({
    name: "Current Timestamp (ms)",
    type: "exec",
    createIO: ({ io }) => io.dataOutput({ id: "out", name: "Timestamp", type: types.int }),
    run: ({ ctx, io }) => ctx.setOutput(io, Date.now()),
  });
  pkg.createSchema({
    name: "Date Parse",
    type: "pure",
    createIO: ({ io }) => ({
      input: io.dataInput({ id: "timeIn", name: "Time", type: types.string }),
      output: io.dataOutput({ id: "timeOut", name: "Time (ms)", type: types.int }),
    }),
    run: ({ ctx, io }) => ctx.setOutput(io.output, parseDate(ctx.getInput(io.input))),
  });
  pkg.createSchema({
    name: "Format Time",
    type: "pure",
    properties: { string: { name: "String", type: types.string, default: "" } },
    createIO: ({ io }) => ({
      input: io.dataInput({ id: "timeIn", type: types.int }),
      output: io.dataOutput({ id: "timeOut", type: types.string }),
    }),
    run: ({ ctx, io, properties }) => ctx.setOutput(io.output, formatDuration(ctx.getInput(io.input), ctx.getProperty(properties.string))),
  });
}
