import { clearOutput } from "../../execution/runContext";
import { None } from "../../option/option";
import type { Core } from "../../package/core";
import { Package } from "../../package/package";
import { types } from "../../types/constructors";
import { changeInPlace } from "../../util/changeInPlace";
import type { IOBuilder } from "../../io/ioBuilder";
import { optionOf } from "../optionOf";
import { countProperty, pinGroups } from "../pinGroups";
import { listPosition, readPosition } from "./listIndex";

/** The list input of a node whose one wildcard is the list's item type. */
function listPins(io: IOBuilder) {
  const w = types.wildcard(io.wildcard(""));
  return { w, list: io.dataInput({ id: "list", type: types.list(w) }) };
}

/** The list, a position in it and a value of its item type. */
function listIndexValuePins(io: IOBuilder) {
  const { w, list } = listPins(io);
  return { list, index: io.dataInput({ id: "index", type: types.int }), value: io.dataInput({ id: "value", type: w }) };
}

export function listPackage(_core?: Core): Package {
  const pkg = new Package({ name: "List" });

  pkg.createSchema({
    name: "List Create",
    type: "pure",
    properties: { number: countProperty("Entries") },
    createIO: ({ io, ctx, properties }) => {
      const w = types.wildcard(io.wildcard(""));
      const values = pinGroups(io, ctx.getProperty(properties.number)).map((i) => io.dataInput({ id: `value-${i}`, type: w }));
      return { values, out: io.dataOutput({ id: "", type: types.list(w) }) };
    },
    run: ({ ctx, io }) =>
      ctx.setOutput(
        io.out,
        io.values.map((value) => ctx.getInput(value)),
      ),
  });

  pkg.createSchema({
    name: "Push List Value",
    type: "exec",
    createIO: ({ io }) => {
      const { w, list } = listPins(io);
      return { list, value: io.dataInput({ id: "value", type: w }) };
    },
    run: ({ ctx, io }) => {
      const list = ctx.getInput(io.list);
      const value = ctx.getInput(io.value);
      changeInPlace(list, (changed) => changed.push(value));
    },
  });

  pkg.createSchema({
    name: "Insert List Value",
    type: "exec",
    createIO: ({ io }) => listIndexValuePins(io),
    run: ({ ctx, io }) => {
      const list = ctx.getInput(io.list);
      const position = listPosition(list.length, ctx.getInput(io.index));
      const value = ctx.getInput(io.value);
      changeInPlace(list, (changed) => changed.splice(position, 0, value));
    },
  });

  pkg.createSchema({
    name: "Set List Value",
    type: "exec",
    createIO: ({ io }) => listIndexValuePins(io),
    run: ({ ctx, io }) => {
      const list = ctx.getInput(io.list);
      const position = listPosition(list.length, ctx.getInput(io.index));
      const value = ctx.getInput(io.value);
      // At the end there is no item to replace, so the value is appended.
      changeInPlace(list, (changed) => changed.splice(position, 1, value));
    },
  });

  pkg.createSchema({
    name: "Remove List Value",
    type: "exec",
    createIO: ({ io }) => {
      const { w, list } = listPins(io);
      return {
        list,
        index: io.dataInput({ id: "index", type: types.int }),
        removed: io.dataOutput({ id: "return", name: "Removed Value", type: w }),
      };
    },
    run: ({ ctx, io }) => {
      const list = ctx.getInput(io.list);
      const position = listPosition(list.length, ctx.getInput(io.index));
      // At the end nothing is removed and the output has no value, even if an earlier pass of
      // this run gave it one.
      if (position >= list.length) {
        ctx[clearOutput]?.(io.removed);
        return;
      }
      // Taken from the list itself: a store's wrapper would hand out wrapped items.
      const removed = list[position];
      changeInPlace(list, (changed) => changed.splice(position, 1));
      ctx.setOutput(io.removed, removed);
    },
  });

  pkg.createSchema({
    name: "Get List Value",
    type: "pure",
    createIO: ({ io }) => {
      const { w, list } = listPins(io);
      return {
        list,
        index: io.dataInput({ id: "index", type: types.int }),
        value: io.dataOutput({ id: "return", name: "Value", type: types.option(w) }),
      };
    },
    run: ({ ctx, io }) => {
      const list = ctx.getInput(io.list);
      const position = readPosition(list.length, ctx.getInput(io.index));
      ctx.setOutput(io.value, position === undefined ? None : optionOf(list[position]));
    },
  });

  return pkg;
}
