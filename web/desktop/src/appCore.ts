import { createAppCore } from "@kestrolune/engine";
import { nativeFetch, rpcClient } from "@kestrolune/bridge";

/**
 * The application's one core: its packages' HTTP requests and the web service calls go
 * through the host's fetch, and sign-in through the host's RPC client.
 */
export const appCore = createAppCore({ fetch: nativeFetch, rpc: rpcClient });
