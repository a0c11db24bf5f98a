import type { Args, Message, RpcClient } from "@kestrolune/bridge";

export type WebSocketServerItem = [client: number, message: Message];

/** Native WebSocket servers for the packages that accept connections from other programs. */
export interface WebSocketServerApi {
  startServer(port: number, onData: (item: WebSocketServerItem) => void): Promise<() => void>;
  stopServer(stop: () => void): void;
  sendMessage(args: Args): Promise<null>;
}

export function createWebSocketServerApi(rpc: Pick<RpcClient, "addSubscription" | "mutation">): WebSocketServerApi {
  return {
    startServer: async (port, onData) => rpc.addSubscription(["websocket.server", port], { onData }),
    stopServer: (stop) => stop(),
    sendMessage: ({ port, client, data }) => rpc.mutation(["websocket.send", { port, client, data }]),
  };
}
