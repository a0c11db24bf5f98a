export { RpcClient, type RpcClientOptions, type SubscriptionCallbacks } from "./client";
export { RpcError } from "./error";
export { rpcClient } from "./instance";
export { shellTransportEvents } from "./shellEvents";
export {
  createMutation,
  createQuery,
  createSubscription,
  Provider,
  useContext,
  type ClientOverride,
  type RpcContextValue,
  type SubscriptionOptions,
} from "./solid";
export {
  RpcTransport,
  replyEvent,
  requestEvent,
  type Method,
  type RequestId,
  type RpcRequest,
  type RpcResponse,
  type TransportEvents,
} from "./transport";
export type { Args, Entry, JsonValue, Message, Mutations, Queries, Subscriptions } from "./types";
