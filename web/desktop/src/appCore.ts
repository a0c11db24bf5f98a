import { createAppCore, webServiceUrl } from "@kestrolune/engine";
import { nativeFetch, rpcClient, serviceUrl } from "@kestrolune/bridge";

/**
 * The application's one core: its packages' HTTP requests and the web service calls go
 * through the host's fetch, and sign-in through the host's RPC client. The test build may
 * point the web service at a local stand-in.
 */
export const appCore = createAppCore({ fetch: nativeFetch, rpc: rpcClient, baseUrl: serviceUrl(webServiceUrl) });
