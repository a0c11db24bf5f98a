import { types, type Package } from "@kestrolune/engine";
import type { WebSocketServerApi } from "../shared/webSocketServerApi";
import type { WebSocketServerContext } from "./context";

interface ClientEventData {
  client: number;
  port: number;
  data?: string;
}

export function registerWebSocketServerNodes(pkg: Package<WebSocketServerContext>, api: WebSocketServerApi): void {
  for (const [name, event] of [
    ["WSS Client Connected", "WSSConnect"],
    ["WSS Client Disconnected", "WSSDisconnect"],
  ] as const) {
    pkg.createEventSchema({
      name,
      event,
      createIO: ({ io }) => ({
        exec: io.execOutput({ id: "exec" }),
        port: io.dataOutput({ id: "port", name: "Port", type: types.int }),
        client: io.dataOutput({ id: "client", name: "Client", type: types.int }),
      }),
      run: ({ ctx, io, data }) => {
        const event = data as ClientEventData;
        ctx.setOutput(io.port, event.port);
        ctx.setOutput(io.client, event.client);
        return ctx.exec(io.exec);
      },
    });
  }

  pkg.createSchema({
    name: "WSS Emit",
    type: "exec",
    createIO: ({ io }) => ({
      port: io.dataInput({ id: "port", name: "Port", type: types.int }),
      client: io.dataInput({ id: "client", name: "Client", type: types.option(types.int) }),
      data: io.dataInput({ id: "data", name: "Data", type: types.string }),
    }),
    run: ({ ctx, io }) => {
      // Not awaited: a failed send is not the graph's concern.
      api
        .sendMessage({ port: ctx.getInput(io.port), client: ctx.getInput(io.client).toNullable(), data: ctx.getInput(io.data) })
        .catch(() => undefined);
    },
  });

  pkg.createEventSchema({
    name: "WSS Event",
    event: "wsEvent",
    createIO: ({ io }) => ({
      exec: io.execOutput({ id: "exec" }),
      port: io.dataOutput({ id: "port", name: "Port", type: types.int }),
      client: io.dataOutput({ id: "client", name: "Client", type: types.int }),
      data: io.dataOutput({ id: "data", name: "Data", type: types.string }),
    }),
    run: ({ ctx, io, data }) => {
      const event = data as ClientEventData;
      ctx.setOutput(io.port, event.port);
      ctx.setOutput(io.client, event.client);
      ctx.setOutput(io.data, event.data ?? "");
      return ctx.exec(io.exec);
    },
  });
}
