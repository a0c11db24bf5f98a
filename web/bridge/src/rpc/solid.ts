// Reactive bindings of the RPC client over the query cache.
import {
  QueryClient,
  QueryClientProvider,
  useMutation,
  useQuery,
  type MutationOptions,
  type UndefinedInitialDataOptions,
} from "@tanstack/solid-query";
import {
  createComponent,
  createContext,
  createEffect,
  createMemo,
  onCleanup,
  untrack,
  useContext as useSolidContext,
  type Accessor,
  type JSX,
} from "solid-js";
import type { RpcClient } from "./client";
import type { RpcError } from "./error";
import { stableJson } from "./stableJson";
import type { Mutations, Queries, Subscriptions } from "./types";

export type RpcContextValue = { client: RpcClient; queryClient: QueryClient };

const RpcContext = createContext<RpcContextValue>();

export function Provider(props: { client: RpcClient; queryClient: QueryClient; children?: JSX.Element }): JSX.Element {
  return createComponent(RpcContext.Provider, {
    value: {
      get client() {
        return props.client;
      },
      get queryClient() {
        return props.queryClient;
      },
    },
    get children() {
      return createComponent(QueryClientProvider, {
        get client() {
          return props.queryClient;
        },
        get children() {
          return props.children;
        },
      });
    },
  });
}

export function useContext(): RpcContextValue {
  const context = useSolidContext(RpcContext);
  if (!context) throw new Error("The RPC context has not been set: render these components inside a Provider.");
  return context;
}

// An explicit client in the options' `vexa` member takes the place of the context's.
export type ClientOverride = { vexa?: { client?: RpcClient } };

function clientFor(options: ClientOverride | undefined): RpcClient {
  return options?.vexa?.client ?? useContext().client;
}

type QueryKeyOf<K extends keyof Queries> = [K, Queries[K]["input"]];
type CacheQueryOptions<K extends keyof Queries> = ReturnType<
  UndefinedInitialDataOptions<Queries[K]["result"], RpcError, Queries[K]["result"], QueryKeyOf<K>>
>;

export function createQuery<K extends keyof Queries>(
  key: Accessor<QueryKeyOf<K>>,
  options?: Omit<CacheQueryOptions<K>, "queryKey" | "queryFn"> & ClientOverride,
) {
  const client = clientFor(options);
  const { vexa: _vexa, ...cacheOptions } = options ?? {};
  return useQuery((): CacheQueryOptions<K> => ({
    ...cacheOptions,
    queryKey: key(),
    queryFn: ({ queryKey }) => client.query(queryKey),
  }));
}

export function createMutation<K extends keyof Mutations>(
  key: K | [K, ...unknown[]],
  options?: Omit<MutationOptions<Mutations[K]["result"], RpcError, Mutations[K]["input"]>, "mutationFn"> & ClientOverride,
) {
  const client = clientFor(options);
  const { vexa: _vexa, ...cacheOptions } = options ?? {};
  const name = (Array.isArray(key) ? key[0] : key) as K;
  return useMutation<Mutations[K]["result"], RpcError, Mutations[K]["input"]>(() => ({
    ...cacheOptions,
    mutationFn: (variables) => client.mutation([name, variables] as [K, Mutations[K]["input"]]),
  }));
}

export type SubscriptionOptions<T> = ClientOverride & {
  enabled?: boolean;
  onStarted?: () => void;
  onData: (data: T) => void;
  onError?: (error: RpcError) => void;
};

// Runs a subscription while the owner lives and the key stays the same (by its JSON text).
export function createSubscription<K extends keyof Subscriptions>(
  key: Accessor<[K, Subscriptions[K]["input"]]>,
  options: SubscriptionOptions<Subscriptions[K]["result"]>,
): void {
  const client = clientFor(options);
  const keyText = createMemo(() => stableJson(key()));
  createEffect(() => {
    if (options.enabled === false) return;
    keyText();
    const current = untrack(key);
    let disposed = false;
    const stop = client.addSubscription(current, {
      onStarted: () => {
        if (!disposed) options.onStarted?.();
      },
      onData: (data) => {
        if (!disposed) options.onData(data);
      },
      onError: (error) => {
        if (!disposed) options.onError?.(error);
      },
    });
    onCleanup(() => {
      disposed = true;
      stop();
    });
  });
}
