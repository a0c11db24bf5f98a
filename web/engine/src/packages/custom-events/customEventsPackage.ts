import type { DataInput, DataOutput } from "../../io/pins";
import type { CustomEvent } from "../../model/customEvent";
import type { Node } from "../../model/node";
import type { Core } from "../../package/core";
import { Package } from "../../package/package";
import type { ChoicePropertyDefinition } from "../../package/properties";
import type { NodeConfigContext } from "../../package/schema";

const customEvent: ChoicePropertyDefinition = {
  name: "Custom Event",
  source: ({ node }: { node: Node }) => [...node.graph.project.customEvents.values()].map((e) => ({ id: String(e.id), display: e.name })),
};

/** A field's pin id: the event's id and the field's id joined by ":". */
export function fieldPinId(eventId: number, fieldId: number): string {
  return `${eventId}:${fieldId}`;
}

/** The package event a custom event travels on. */
export function customEventName(eventId: number | string): string {
  return `event:${eventId}`;
}

function chosenEvent(ctx: NodeConfigContext, id: string | undefined): CustomEvent | undefined {
  if (id === undefined) return undefined;
  return [...ctx.graph.project.customEvents.values()].find((event) => String(event.id) === id);
}

export function customEventsPackage(_core: Core): Package {
  const pkg = new Package({ name: "Custom Events" });

  pkg.createSchema({
    name: "Emit Custom Event",
    type: "base",
    properties: { event: customEvent },
    createIO: ({ io, ctx, properties }) => {
      const event = chosenEvent(ctx, ctx.getProperty(properties.event));
      if (event === undefined) return undefined;
      io.execInput({ id: "execIn", name: event.name });
      const fields = event.fields.map(
        (field) => io.dataInput({ id: fieldPinId(event.id, field.id), name: field.name, type: field.type }) as DataInput,
      );
      return { eventId: event.id, fields, out: io.execOutput({ id: "" }) };
    },
    run: ({ ctx, io }) => {
      if (io === undefined) return;
      const data: Record<string, unknown> = {};
      for (const input of io.fields) data[input.id] = ctx.getInput(input);
      pkg.emitEvent({ name: customEventName(io.eventId), data });
      // The receivers have started; the emitter's own chain goes on without being waited for.
      void ctx.exec(io.out);
    },
  });

  pkg.createEventSchema({
    name: "Custom Event",
    properties: { event: customEvent },
    event: ({ ctx, properties }) => {
      const id = ctx.getProperty(properties.event);
      return id === undefined ? undefined : customEventName(id);
    },
    createIO: ({ io, ctx, properties }) => {
      const event = chosenEvent(ctx, ctx.getProperty(properties.event));
      if (event === undefined) return undefined;
      const out = io.execOutput({ id: "", name: event.name });
      const fields = event.fields.map(
        (field) => io.dataOutput({ id: fieldPinId(event.id, field.id), name: field.name, type: field.type }) as DataOutput,
      );
      return { out, fields };
    },
    run: ({ ctx, io, data }) => {
      if (io === undefined) return;
      const record = (data ?? {}) as Record<string, unknown>;
      for (const output of io.fields) {
        // A field the emitter did not know yet leaves its output without a value.
        if (Object.hasOwn(record, output.id)) ctx.setOutput(output, record[output.id]);
      }
      return ctx.exec(io.out);
    },
  });
  return pkg;
}
