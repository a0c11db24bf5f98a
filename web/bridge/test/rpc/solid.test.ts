import { QueryClient } from "@tanstack/solid-query";
import { createComponent, createRoot, createSignal, type JSX } from "solid-js";
import { describe, expect, it, vi } from "vitest";
import type { RpcClient, SubscriptionCallbacks } from "../../src/rpc/client";
import { createMutation, createQuery, createSubscription, Provider, useContext } from "../../src/rpc/solid";
import { flush } from "./stubEvents";

function fakeClient() {
  const subscriptions: { key: [string, unknown]; callbacks: SubscriptionCallbacks<unknown>; stop: ReturnType<typeof vi.fn> }[] = [];
  const client = {
    query: vi.fn(async ([key, input]: [string, unknown]) => ({ key, input })),
    mutation: vi.fn(async ([key, input]: [string, unknown]) => ({ key, input })),
    addSubscription: vi.fn((key: [string, unknown], callbacks: SubscriptionCallbacks<unknown>) => {
      const stop = vi.fn();
      subscriptions.push({ key, callbacks, stop });
      callbacks.onStarted?.();
      return stop;
    }),
  };
  return { client: client as unknown as RpcClient & typeof client, subscriptions };
}

// Mounts `body` as a component below a Provider (or alone) and answers its value and dispose.
function mount<T>(body: () => T, provide?: { client: RpcClient; queryClient: QueryClient }) {
  let value!: T;
  let dispose!: () => void;
  createRoot((d) => {
    dispose = d;
    const Child = (): JSX.Element => {
      value = body();
      return null;
    };
    if (provide)
      createComponent(Provider, {
        ...provide,
        get children() {
          return createComponent(Child, {});
        },
      });
    else createComponent(Child, {});
  });
  return { value: () => value, dispose };
}

describe("reactive bindings", () => {
  it("useContext fails without a Provider", () => {
    expect(() => mount(() => useContext())).toThrow(/context has not been set/);
  });

  it("createQuery fetches the accessor's key through the client and refetches when it changes", async () => {
    const { client } = fakeClient();
    const queryClient = new QueryClient();
    const [folder, setFolder] = createSignal("/a");
    const { value, dispose } = mount(() => createQuery(() => ["fs.list", folder()]), { client, queryClient });
    await vi.waitFor(() => expect(value().data).toEqual({ key: "fs.list", input: "/a" }));
    setFolder("/b");
    await vi.waitFor(() => expect(value().data).toEqual({ key: "fs.list", input: "/b" }));
    expect(client.query.mock.calls.map(([k]) => k)).toEqual([
      ["fs.list", "/a"],
      ["fs.list", "/b"],
    ]);
    dispose();
  });

  it("createMutation sends [name, variables], the name being an array key's first element", async () => {
    const { client } = fakeClient();
    const queryClient = new QueryClient();
    const { value, dispose } = mount(() => createMutation(["websocket.send", "extra"]), { client, queryClient });
    const args = { port: 1, client: null, data: "x" };
    await expect(value().mutateAsync(args)).resolves.toEqual({ key: "websocket.send", input: args });
    expect(client.mutation).toHaveBeenCalledWith(["websocket.send", args]);
    dispose();
  });

  it("an explicit client takes the place of the context's", async () => {
    const context = fakeClient();
    const explicit = fakeClient();
    const queryClient = new QueryClient();
    const { dispose } = mount(
      () => {
        createSubscription(() => ["loginListen", null], { onData: () => {}, vexa: { client: explicit.client } });
        return createMutation("websocket.send", { vexa: { client: explicit.client } });
      },
      { client: context.client, queryClient },
    );
    expect(explicit.subscriptions).toHaveLength(1);
    expect(context.subscriptions).toHaveLength(0);
    dispose();
    // Without a Provider, a subscription with an explicit client still runs.
    const alone = mount(() => createSubscription(() => ["loginListen", null], { onData: () => {}, vexa: { client: explicit.client } }));
    expect(explicit.subscriptions).toHaveLength(2);
    alone.dispose();
  });

  it("createSubscription follows its key by JSON text and stops on change and disposal", async () => {
    const { client, subscriptions } = fakeClient();
    const queryClient = new QueryClient();
    const [input, setInput] = createSignal<Record<string, number>>({ a: 1, b: 2 });
    const data: unknown[] = [];
    const onStarted = vi.fn();
    const { dispose } = mount(
      () =>
        createSubscription(() => ["websocket.server", input() as never], {
          onStarted,
          onData: (d) => data.push(d),
        }),
      { client, queryClient },
    );
    await flush();
    expect(subscriptions).toHaveLength(1);
    expect(onStarted).toHaveBeenCalledTimes(1);

    setInput({ b: 2, a: 1 }); // the same JSON text: nothing restarts
    await flush();
    expect(subscriptions).toHaveLength(1);

    setInput({ a: 3 });
    await flush();
    expect(subscriptions).toHaveLength(2);
    expect(subscriptions[0].stop).toHaveBeenCalledTimes(1);
    subscriptions[0].callbacks.onData("late");
    subscriptions[1].callbacks.onData("fresh");
    expect(data).toEqual(["fresh"]);

    dispose();
    expect(subscriptions[1].stop).toHaveBeenCalledTimes(1);
    subscriptions[1].callbacks.onData("after");
    expect(data).toEqual(["fresh"]);
  });

  it("createSubscription does nothing while disabled", async () => {
    const { client, subscriptions } = fakeClient();
    const [enabled, setEnabled] = createSignal(false);
    const { dispose } = mount(() =>
      createSubscription(() => ["loginListen", null], {
        get enabled() {
          return enabled();
        },
        onData: () => {},
        vexa: { client },
      }),
    );
    await flush();
    expect(subscriptions).toHaveLength(0);
    setEnabled(true);
    await flush();
    expect(subscriptions).toHaveLength(1);
    dispose();
  });
});
