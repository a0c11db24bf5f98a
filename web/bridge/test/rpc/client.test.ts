import { describe, expect, it, vi } from "vitest";
import { RpcClient } from "../../src/rpc/client";
import { RpcError } from "../../src/rpc/error";
import { RpcTransport } from "../../src/rpc/transport";
import { flush, StubEvents } from "./stubEvents";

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

  it("hands a failure to start, sent under the subscription id, to that subscription's onError only", async () => {
    const onError = vi.fn();
    const { events, client } = setup(onError);
    const failed = { onData: vi.fn(), onError: vi.fn() };
    const other = { onData: vi.fn(), onError: vi.fn() };
    client.addSubscription(["websocket.server", 1890], failed);
    client.addSubscription(["websocket.server", 1891], other);
    await flush();
    const [failedId] = events.emitted[0].payload.params.input as [string];
    const [otherId] = events.emitted[1].payload.params.input as [string];
    events.respond(failedId, "error", { code: 500, message: "Failed to bind 127.0.0.1:1890: Address already in use", data: null });
    expect(failed.onError).toHaveBeenCalledWith(new RpcError(500, "Failed to bind 127.0.0.1:1890: Address already in use"));
    // The subscription has ended: a second reply under its id finds nobody.
    events.respond(failedId, "error", { code: 500, message: "again", data: null });
    events.respond(failedId, "event", [0, "Connected"]);
    expect(failed.onError).toHaveBeenCalledTimes(1);
    expect(failed.onData).not.toHaveBeenCalled();
    expect(other.onError).not.toHaveBeenCalled();
    events.respond(otherId, "event", [0, "Connected"]);
    expect(other.onData).toHaveBeenCalledWith([0, "Connected"]);
    expect(onError).not.toHaveBeenCalled();
  });

  it("drops an error reply under an id that is neither a request nor a live subscription", async () => {
    const { events, client } = setup();
    const callbacks = { onData: vi.fn(), onError: vi.fn() };
    const stop = client.addSubscription(["loginListen", null], callbacks);
    await flush();
    const [subscriptionId] = events.emitted[0].payload.params.input as [string];
    stop();
    events.respond(subscriptionId, "error", { code: 400, message: "late", data: null });
    events.respond("unknown", "error", { code: 400, message: "stray", data: null });
    expect(callbacks.onError).not.toHaveBeenCalled();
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
