import { describe, expect, it, vi } from "vitest";
import { RpcError } from "../../src/rpc/error";
import { RpcTransport } from "../../src/rpc/transport";
import { flush, StubEvents } from "./stubEvents";

describe("RpcTransport", () => {
  it("emits a request to its own window and resolves with the matching response", async () => {
    const events = new StubEvents();
    const transport = new RpcTransport(events);
    const result = transport.doRequest("query", "fs.list", "/tmp");
    await flush();
    const [sent] = events.emitted;
    expect(sent.window).toBe("main");
    expect(sent.event).toBe("plugin:vexa:transport");
    expect(sent.payload).toEqual({ id: sent.payload.id, method: "query", params: { path: "fs.list", input: "/tmp" } });
    expect(sent.payload.id).toMatch(/^[0-9a-z]+$/);

    events.respond("other-id", "response", "not mine");
    events.respond(sent.payload.id, "response", [{ File: "a" }]);
    await expect(result).resolves.toEqual([{ File: "a" }]);
    expect(transport.requestMap.size).toBe(0);
  });

  it("uses the shell's window label, or main when it reports none", async () => {
    const events = new StubEvents();
    const transport = new RpcTransport(events);
    events.label = "second";
    void transport.doRequest("query", "a", 1);
    await flush();
    events.label = undefined;
    void transport.doRequest("query", "a", 1);
    await flush();
    expect(events.emitted.map((e) => e.window)).toEqual(["second", "main"]);
  });

  it("leaves an absent path or input out of the request", async () => {
    const events = new StubEvents();
    const transport = new RpcTransport(events);
    void transport.doRequest("subscriptionStop", undefined, "sub");
    void transport.doRequest("query", "a", undefined);
    await flush();
    expect(events.emitted[0].payload.params).toEqual({ input: "sub" });
    expect("input" in events.emitted[1].payload.params).toBe(false);
  });

  it("rejects with an RpcError that is not an Error", async () => {
    const events = new StubEvents();
    const transport = new RpcTransport(events);
    const result = transport.doRequest("query", "nothing", null);
    await flush();
    events.respond(events.emitted[0].payload.id, "error", {
      code: 404,
      message: "the requested operation is not supported by this server",
      data: null,
    });
    const error = await result.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(RpcError);
    expect(error).not.toBeInstanceOf(Error);
    expect(error).toMatchObject({ code: 404, message: "the requested operation is not supported by this server" });
  });

  it("waits for its reply listener before sending", async () => {
    const events = new StubEvents(false);
    const transport = new RpcTransport(events);
    void transport.doRequest("query", "a", 1);
    await flush();
    expect(events.emitted).toHaveLength(0);
    events.finishRegistration();
    await flush();
    expect(events.emitted).toHaveLength(1);
  });

  it("hands events to the client callback and reports unknown reply types", async () => {
    const events = new StubEvents();
    const transport = new RpcTransport(events);
    const seen: unknown[] = [];
    transport.clientSubscriptionCallback = (id, data) => seen.push([id, data]);
    const consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
    events.respond("sub", "event", { Text: "hi" });
    events.respond("x", "bogus", null);
    events.reply("not a reply");
    expect(seen).toEqual([["sub", { Text: "hi" }]]);
    expect(consoleError).toHaveBeenCalledTimes(1);
    expect(consoleError).toHaveBeenCalledWith("Received event of unknown method 'bogus'");
    consoleError.mockRestore();
  });

  it("drops replies that are not of the reply's shape, without a word", () => {
    const events = new StubEvents();
    const transport = new RpcTransport(events);
    const seen: unknown[] = [];
    transport.clientSubscriptionCallback = (id, data) => seen.push([id, data]);
    const consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
    for (const reply of [
      null,
      7,
      [],
      { result: { type: "event", data: 1 } },
      { id: true, result: { type: "event", data: 1 } },
      { id: {}, result: { type: "event", data: 1 } },
      { id: "sub" },
      { id: "sub", result: null },
      { id: "sub", result: "event" },
      { id: "sub", result: { data: 1 } },
      { id: "sub", result: { type: 5, data: 1 } },
    ])
      events.reply(reply);
    expect(seen).toEqual([]);
    expect(consoleError).not.toHaveBeenCalled();
    consoleError.mockRestore();
    // Null and numeric ids are ids.
    events.reply({ id: null, result: { type: "event", data: 1 } });
    events.reply({ id: 3, result: { type: "event" } });
    expect(seen).toEqual([
      [null, 1],
      [3, undefined],
    ]);
  });

  it("ignores errors under ids it does not wait on", async () => {
    const events = new StubEvents();
    const transport = new RpcTransport(events);
    const pending = transport.doRequest("query", "a", 1);
    await flush();
    events.respond("subscription-id", "error", { code: 400, message: "x", data: null });
    expect(transport.requestMap.size).toBe(1);
    events.respond(events.emitted[0].payload.id, "response", null);
    await expect(pending).resolves.toBeNull();
  });

  it("fails its requests when the reply listener cannot be registered", async () => {
    const events = new StubEvents();
    events.listen = () => Promise.reject(new Error("the host's invoke is not available"));
    const transport = new RpcTransport(events);
    await expect(transport.doRequest("query", "fs.list", "/")).rejects.toThrow("not available");
    expect(events.emitted).toHaveLength(0);
  });
});
