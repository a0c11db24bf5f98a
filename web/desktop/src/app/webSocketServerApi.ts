import type { RpcClient } from "@kestrolune/bridge";
import type { WebSocketServerApi } from "@kestrolune/integrations";

export type { WebSocketServerApi } from "@kestrolune/integrations";

export function createWebSocketServerApi(rpc: Pick<RpcClient, "addSubscription" | "mutation">): WebSocketServerApi {
  return {
    startServer: async (port, onData, onError) => rpc.addSubscription(["websocket.server", port], { onData, onError }),
    stopServer: (stop) => stop(),
    sendMessage: ({ port, client, data }) => rpc.mutation(["websocket.send", { port, client, data }]),
  };
}
