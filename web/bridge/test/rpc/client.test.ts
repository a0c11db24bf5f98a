import { describe, expect, it, vi } from "vitest";
import { RpcClient } from "../../src/rpc/client";
import { RpcError } from "../../src/rpc/error";
import { RpcTransport } from "../../src/rpc/transport";
import { flush, StubEvents } from "./stub-events";

function setup(onError?: (error: unknown) => void) {
  const events = new StubEvents();
  const client = new RpcClient({ transport: new RpcTransport(events), onError });
  return { events, client };
}

describe("RpcClient", () => {
  it.each(["query", "mutation"] as const)("%s sends its method and passes errors to onError", async (method) => {
    const onError = vi.fn();
    const { events, client } = setup(onError);
    const call = method === "query" ? client.query(["fs.list", 5 as never]) : client.mutation(["fs.list" as never, 1]);
    await flush();
    expect(events.emitted[0].payload).toMatchObject({ method, params: { path: "fs.list" } });
    events.respond(events.emitted[0].payload.id, "error", { code: 400, message: "bad", data: null });
    await expect(call).rejects.toEqual(new RpcError(400, "bad"));
    expect(onError).toHaveBeenCalledWith(new RpcError(400, "bad"));
  });

  it("starts a subscription with [id, input], calls onStarted at once and routes its events", async () => {
    const { events, client } = setup();
    const data: unknown[] = [];
    const onStarted = vi.fn();
    const stop = client.addSubscription(["websocket.server", 8080], { onStarted, onData: (d) => data.push(d) });
    expect(onStarted).toHaveBeenCalledTimes(1);
    await flush();
    const start = events.emitted[0].payload;
    expect(start.method).toBe("subscription");
    expect(start.params.path).toBe("websocket.server");
    const [subscriptionId, input] = start.params.input as [string, unknown];
    expect(input).toBe(8080);
    expect(subscriptionId).not.toBe(start.id);

    events.respond(subscriptionId, "event", [0, "Connected"]);
    events.respond("someone-else", "event", [1, "Connected"]);
    expect(data).toEqual([[0, "Connected"]]);

    stop();
    await flush();
    expect(events.emitted[1].payload).toMatchObject({ method: "subscriptionStop", params: { input: subscriptionId } });
    expect("path" in events.emitted[1].payload.params).toBe(false);
    events.respond(subscriptionId, "event", [0, "Disconnected"]);
    expect(data).toHaveLength(1);
  });

  it("never shows a subscription's errors to the subscriber", async () => {
    const onError = vi.fn();
    const { events, client } = setup(onError);
    const subscriberError = vi.fn();
    client.addSubscription(["loginListen", null], { onData: () => {}, onError: subscriberError });
    await flush();
    const [subscriptionId] = events.emitted[0].payload.params.input as [string];
    events.respond(subscriptionId, "error", { code: 400, message: "duplicate", data: null });
    await flush();
    expect(subscriberError).not.toHaveBeenCalled();
    expect(onError).not.toHaveBeenCalled();
  });

  it("answers a stop function that does nothing when starting fails synchronously", () => {
    const onError = vi.fn();
    const { client } = setup(onError);
    const failure = new Error("no id");
    vi.spyOn(Math, "random").mockImplementationOnce(() => {
      throw failure;
    });
    const stop = client.addSubscription(["loginListen", null], { onData: () => {} });
    expect(onError).toHaveBeenCalledWith(failure);
    expect(() => stop()).not.toThrow();
    expect(client.subscriptionMap.size).toBe(0);
  });
});
