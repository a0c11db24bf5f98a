import { types, type Package } from "@kestrolune/engine";
import type { WebsocketContext } from "./context";

export const messageEvent = "wsEvent";
export interface MessageEventData {
  ip: string;
  data: string;
}

export function registerWebsocketNodes(pkg: Package<WebsocketContext>): void {
  const { websockets } = pkg.ctx;
  pkg.createSchema({
    name: "WS Emit",
    type: "exec",
    createIO: ({ io }) => ({
      ip: io.dataInput({ id: "ip", name: "WS IP", type: types.string }),
      data: io.dataInput({ id: "data", name: "Data", type: types.string }),
    }),
    run: ({ ctx, io }) => {
      const record = websockets.get(ctx.getInput(io.ip));
      // Texts are not queued for a connection that is not open.
      if (record?.type !== "connected") throw new Error("");
      record.ws.send(ctx.getInput(io.data));
    },
  });
  pkg.createEventSchema({
    name: "WS Event",
    event: messageEvent,
    createIO: ({ io }) => ({
      exec: io.execOutput({ id: "exec" }),
      ip: io.dataOutput({ id: "ip", name: "WS IP", type: types.string }),
      data: io.dataOutput({ id: "data", name: "Data", type: types.string }),
    }),
    run: ({ ctx, io, data }) => {
      const event = data as MessageEventData;
      ctx.setOutput(io.ip, event.ip);
      ctx.setOutput(io.data, event.data);
      return ctx.exec(io.exec);
    },
  });
}
