import type { Package } from "../../package/package";
import { types } from "../../types/constructors";
import { jsonType, type JSONValue } from "../json";

/** What the string-named events carry. */
interface StringEvent {
  name: string;
  data: JSONValue;
  string: string;
  int: number;
  float: number;
}

/** A node that runs for emissions of its package event whose name equals its own Event Name. */
function receiver(pkg: Package, name: string, event: string): void {
  pkg.createEventSchema({
    name,
    event,
    createIO: ({ io }) => ({
      inName: io.dataInput({ id: "inName", name: "Event Name", type: types.string }),
      exec: io.execOutput({ id: "exec" }),
      outName: io.dataOutput({ id: "outName", name: "Event Name", type: types.string }),
      string: io.dataOutput({ id: "eventKey", name: "String Data", type: types.string }),
      int: io.dataOutput({ id: "int", name: "Int Data", type: types.int }),
      float: io.dataOutput({ id: "float", name: "Float Data", type: types.float }),
      data: io.dataOutput({ id: "eventData", name: "JSON Data", type: jsonType() }),
    }),
    run: ({ ctx, io, data }) => {
      const received = data as StringEvent;
      const wanted = ctx.getInput(io.inName);
      if (wanted === "" || wanted !== received.name) return;
      ctx.setOutput(io.outName, received.name);
      ctx.setOutput(io.string, received.string);
      ctx.setOutput(io.int, received.int);
      ctx.setOutput(io.float, received.float);
      ctx.setOutput(io.data, received.data);
      return ctx.exec(io.exec);
    },
  });
}

function emitter(pkg: Package, name: string, event: string): void {
  pkg.createSchema({
    name,
    type: "exec",
    createIO: ({ io }) => ({
      name: io.dataInput({ id: "event", name: "Event Name", type: types.string }),
      string: io.dataInput({ id: "string", name: "String Data", type: types.string }),
      int: io.dataInput({ id: "int", name: "Int Data", type: types.int }),
      float: io.dataInput({ id: "float", name: "Float Data", type: types.float }),
      data: io.dataInput({ id: "eventData", name: "JSON Data", type: jsonType() }),
    }),
    run: ({ ctx, io }) => {
      const record: StringEvent = {
        name: ctx.getInput(io.name),
        data: ctx.getInput(io.data) as JSONValue,
        string: ctx.getInput(io.string),
        int: ctx.getInput(io.int),
        float: ctx.getInput(io.float),
      };
      pkg.emitEvent({ name: event, data: record });
    },
  });
}

export function addStringEventNodes(pkg: Package): void {
  receiver(pkg, "Custom Event", "custom");
  receiver(pkg, "Custom Event Return", "customReturn");
  emitter(pkg, "Emit Custom Event", "custom");
  emitter(pkg, "Emit Custom Return Event", "customReturn");
}
