// The builder that turns an event definition into an "event" node: it listens on its instance's
// client for one event (or the client's notice) and copies the event's fields to its outputs.
import { createEventBus, type DataOutput, type ExecOutput, type Package } from "@kestrolune/engine";
import { onCleanup } from "solid-js";
import { instanceProperties, requireClient, type InstanceResource } from "./lookups";
import { displayName, type PinDefinition } from "./requestPins";
import type { MeterSubscriptions } from "./volumeMeters";

export interface EventDefinition {
  name: string;
  event: string;
  outputs?: PinDefinition[];
}

interface EventIO {
  exec: ExecOutput;
  outputs: DataOutput[];
}

/** The event whose listeners change the instance's event subscriptions. */
const volumeMeters = "InputVolumeMeters";

export function createEventNodes(
  pkg: Package,
  resource: InstanceResource,
  meters: MeterSubscriptions,
  definitions: EventDefinition[],
): void {
  for (const definition of definitions) createEventNode(pkg, resource, meters, definition);
}

function createEventNode(pkg: Package, resource: InstanceResource, meters: MeterSubscriptions, definition: EventDefinition): void {
  const outputPins = definition.outputs ?? [];
  pkg.createSchema({
    name: definition.name,
    type: "event",
    properties: instanceProperties(resource),
    createIO: ({ io }): EventIO => ({
      exec: io.execOutput({ id: "exec", name: "" }),
      outputs: outputPins.map((pin) => io.dataOutput({ id: pin.id, name: pin.name ?? displayName(pin.id), type: pin.type() })),
    }),
    createListener: ({ ctx, properties }) => {
      const client = requireClient(ctx.getProperty, properties.instance);
      const bus = createEventBus<unknown>();
      const handler = (data: unknown) => bus.emit(data);
      client.on(definition.event, handler as (data: never) => void);
      onCleanup(() => client.off(definition.event, handler as (data: never) => void));
      if (definition.event === volumeMeters) onCleanup(meters.watch(client));
      return bus;
    },
    run: ({ ctx, io, data }) => {
      const fields = (data ?? {}) as Record<string, unknown>;
      outputPins.forEach((pin, index) => {
        const field = fields[pin.id];
        ctx.setOutput(io.outputs[index]!, pin.convert ? pin.convert(field) : field);
      });
      return ctx.exec(io.exec);
    },
  });
}
