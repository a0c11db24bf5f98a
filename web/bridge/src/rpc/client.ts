import type { RpcError } from "./error";
import { randomId } from "./ids";
import type { RequestId, RpcTransport } from "./transport";
import type { Mutations, Queries, Subscriptions } from "./types";

export type SubscriptionCallbacks<T> = {
  onStarted?: () => void;
  onData: (data: T) => void;
  // The host's refusal to start the subscription (a port it cannot open, a wrong input); the
  // subscription has ended then and sends nothing more.
  onError?: (error: RpcError) => void;
};

export type RpcClientOptions = {
  transport: RpcTransport;
  // Called with every error of a query or mutation, before the caller sees it.
  onError?: (error: unknown) => void;
};

export class RpcClient {
  readonly transport: RpcTransport;
  readonly subscriptionMap = new Map<RequestId, SubscriptionCallbacks<unknown>>();
  private readonly onError?: (error: unknown) => void;

  constructor({ transport, onError }: RpcClientOptions) {
    this.transport = transport;
    this.onError = onError;
    transport.clientSubscriptionCallback = (id, data) => this.subscriptionMap.get(id)?.onData(data);
    transport.clientSubscriptionErrorCallback = (id, error) => {
      const callbacks = this.subscriptionMap.get(id);
      if (!callbacks) return;
      this.subscriptionMap.delete(id);
      callbacks.onError?.(error);
    };
  }

  query<K extends keyof Queries>(key: [K, Queries[K]["input"]]): Promise<Queries[K]["result"]>;
  query(key: [string, unknown]): Promise<unknown>;
  query(key: [string, unknown]): Promise<unknown> {
    return this.call("query", key);
  }

  mutation<K extends keyof Mutations>(key: [K, Mutations[K]["input"]]): Promise<Mutations[K]["result"]>;
  mutation(key: [string, unknown]): Promise<unknown>;
  mutation(key: [string, unknown]): Promise<unknown> {
    return this.call("mutation", key);
  }

  // Starts a subscription and answers its stop function at once. The host never confirms a
  // start, so onStarted runs right away.
  addSubscription<K extends keyof Subscriptions>(
    key: [K, Subscriptions[K]["input"]],
    callbacks: SubscriptionCallbacks<Subscriptions[K]["result"]>,
  ): () => void;
  addSubscription(key: [string, unknown], callbacks: SubscriptionCallbacks<unknown>): () => void;
  addSubscription([path, input]: [string, unknown], callbacks: SubscriptionCallbacks<unknown>): () => void {
    try {
      const id = randomId();
      // Nothing settles this request: the host sends a failure to start under the
      // subscription id, which reaches onError through the subscription map.
      this.transport.doRequest("subscription", path, [id, input]).catch(() => undefined);
      callbacks.onStarted?.();
      this.subscriptionMap.set(id, callbacks);
      return () => {
        this.subscriptionMap.delete(id);
        this.transport.doRequest("subscriptionStop", undefined, id).catch(() => undefined);
      };
    } catch (error) {
      this.onError?.(error);
      return () => {};
    }
  }

  private async call(method: "query" | "mutation", [path, input]: [string, unknown]): Promise<unknown> {
    try {
      return await this.transport.doRequest(method, path, input);
    } catch (error) {
      this.onError?.(error);
      throw error;
    }
  }
}
