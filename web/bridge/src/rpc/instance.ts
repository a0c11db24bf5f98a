import { RpcClient } from "./client";
import { shellTransportEvents } from "./shellEvents";
import { RpcTransport } from "./transport";

// The page's one RPC client, made when the page starts.
export const rpcClient = new RpcClient({ transport: new RpcTransport(shellTransportEvents) });
