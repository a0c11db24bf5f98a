// The builder of the EventSub event nodes: each node listens to its account's notifications of
// one subscription type while the account has a welcomed socket, and each event starts a run
// that sets the outputs and follows "exec".
import {
  createEventBus,
  type BaseType,
  type DataOutput,
  type ExecOutput,
  type IOBuilder,
  type Package,
  type RunContext,
} from "@kestrolune/engine";
import { onCleanup } from "solid-js";
import type { TwitchContext } from "./context";
import { eventValue, member } from "./eventValue";
import { accountProperty, type TwitchResources } from "./resources";

export interface EventNodeDefinition<IO> {
  name: string;
  /** The subscription type whose notifications start the node. */
  event: string;
  createIO(io: IOBuilder): IO;
  /** Sets the outputs from the event; throwing here ends the run before "exec". */
  run(run: RunContext, io: IO, event: unknown): void;
}

/** One output: pin id, display name, type, and the event member (a dotted path) or a reading of the event. */
export type OutputSpec = [id: string, name: string, type: BaseType, from: string | ((event: unknown) => unknown)];

export interface TableIO {
  outputs: DataOutput[];
}

/** A node whose outputs are read from the event as the table says; `finish` may still refuse the event. */
export function tableNode(
  name: string,
  event: string,
  outputs: OutputSpec[],
  finish?: (run: RunContext, event: unknown) => void,
): EventNodeDefinition<TableIO> {
  return {
    name,
    event,
    createIO: (io) => ({ outputs: outputs.map(([id, pinName, type]) => io.dataOutput({ id, name: pinName, type })) }),
    run(run, io, data) {
      outputs.forEach(([, , type, from], index) => {
        const raw = typeof from === "string" ? member(data, from) : from(data);
        run.setOutput(io.outputs[index]!, eventValue(type, raw) as never);
      });
      finish?.(run, data);
    },
  };
}

export const noAccount = "No account available";

export function registerEventNode<IO>(pkg: Package<TwitchContext>, resources: TwitchResources, definition: EventNodeDefinition<IO>): void {
  const eventSub = pkg.ctx.eventSub;
  pkg.createSchema({
    name: definition.name,
    type: "event",
    properties: accountProperty(resources),
    createIO: ({ io }): { exec: ExecOutput; custom: IO } => ({ exec: io.execOutput({ id: "exec" }), custom: definition.createIO(io) }),
    createListener: ({ ctx: node, properties }) => {
      const account = node.getProperty(properties.account).toNullable();
      // Read for reactivity: the listener is made again when the account's socket comes or goes.
      const socket = account ? eventSub.sockets.get(account.data.id) : undefined;
      if (!account || !socket) throw new Error(noAccount);
      const bus = createEventBus<unknown>();
      const stop = eventSub.listen(account.data.id, (notification) => {
        if (notification.type === definition.event) bus.emit(notification.event);
      });
      onCleanup(stop);
      return bus;
    },
    run: ({ ctx: run, io, data }) => {
      definition.run(run, io.custom, data);
      return run.exec(io.exec);
    },
  });
}
