import { beforeEach, describe, expect, it, vi } from "vitest";
import { createStreamDeckPackage } from "../../src/stream-deck";
import { fakeServers, harness } from "./harness";

beforeEach(() => localStorage.clear());

function setUp() {
  const host = fakeServers();
  const h = harness();
  const pkg = h.core.registerPackage(() => createStreamDeckPackage(host.api));
  for (const name of ["Stream Deck Key Down", "Stream Deck Key Up"]) h.takeFrom(h.place(pkg, name), ["id"]);
  return { host, h, pkg };
}

const key = (event: string, id: string, payload: Record<string, unknown> = {}) =>
  JSON.stringify({
    event,
    payload: { coordinates: { column: 1, row: 2 }, isInMultiAction: false, settings: { id, remoteServer: "" }, ...payload },
  });

describe("the Stream Deck server", () => {
  it("stores the port as plain text while running and removes it on stop", async () => {
    const { host, pkg } = setUp();
    await pkg.ctx.startServer(1880);
    expect(localStorage.getItem("SDWS_PORT")).toBe("1880");
    const state = pkg.ctx.state();
    expect(state.type).toBe("Running");
    if (state.type !== "Running") return;
    expect(state.connected()).toBe(false);
    host.servers[0].send([0, "Connected"]);
    expect(state.connected()).toBe(true);
    await state.stop();
    expect(host.servers[0].stopped).toBe(true);
    expect(localStorage.getItem("SDWS_PORT")).toBeNull();
    expect(pkg.ctx.state().type).toBe("Stopped");
  });

  it("returns to Stopped with the port kept and the failure shown when the host cannot open it", async () => {
    const { host, pkg } = setUp();
    await pkg.ctx.startServer(1880);
    host.servers[0].fail("Failed to bind 127.0.0.1:1880: Address already in use");
    expect(pkg.ctx.state().type).toBe("Stopped");
    expect(pkg.ctx.failure()).toBe("Port 1880 is already in use");
    expect(localStorage.getItem("SDWS_PORT")).toBe("1880");
    await pkg.ctx.startServer(1881);
    expect(pkg.ctx.failure()).toBeUndefined();
  });

  it("starts on the stored port; a stored text that is not a port starts nothing and stays", () => {
    localStorage.setItem("SDWS_PORT", "1880");
    expect(setUp().host.servers.map((s) => s.port)).toEqual([1880]);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    for (const text of ['"1880"', "99999", "-1"]) {
      localStorage.setItem("SDWS_PORT", text);
      expect(setUp().host.servers).toHaveLength(0);
      expect(localStorage.getItem("SDWS_PORT")).toBe(text);
    }
    expect(warn).toHaveBeenCalledTimes(3);
    warn.mockRestore();
  });
});

describe("keys", () => {
  it("fires Key Down and Key Up with the key id for valid messages of the tracked client only", async () => {
    const { host, h, pkg } = setUp();
    await pkg.ctx.startServer(1880);
    const server = host.servers[0];
    server.send([0, "Connected"]);
    server.send([1, "Connected"]);
    for (const text of [
      key("keyDown", "a"),
      key("keyUp", "a", { extra: true }),
      JSON.stringify({ event: "keyDown", payload: { coordinates: { column: 1, row: 2 }, settings: { id: "no-multi", remoteServer: "" } } }),
      key("keyDown", "bad-row", { coordinates: { column: 1, row: "2" } }),
      key("dialRotate", "other-event"),
      "not json",
    ]) {
      server.send([0, { Text: text }]);
    }
    server.send([1, { Text: key("keyDown", "from-second") }]);
    await vi.waitUntil(() => h.taken.length >= 2);
    await new Promise((r) => setTimeout(r, 20));
    expect(h.taken).toEqual([{ id: "a" }, { id: "a" }]);
  });

  it("hands the listed payload fields only to the package event", async () => {
    const { host, pkg } = setUp();
    const emitted: unknown[] = [];
    vi.spyOn(pkg, "emitEvent").mockImplementation((event) => void emitted.push(event));
    await pkg.ctx.startServer(1880);
    host.servers[0].send([0, "Connected"]);
    host.servers[0].send([0, { Text: key("keyUp", "k", { state: 1, settings: { id: "k", remoteServer: "r", more: 1 } }) }]);
    expect(emitted).toEqual([
      { name: "keyUp", data: { coordinates: { column: 1, row: 2 }, isInMultiAction: false, settings: { id: "k", remoteServer: "r" } } },
    ]);
  });

  it("when the tracked client leaves, the longest-connected remaining client is heard", async () => {
    const { host, h, pkg } = setUp();
    await pkg.ctx.startServer(1880);
    const server = host.servers[0];
    for (const id of [0, 1, 2]) server.send([id, "Connected"]);
    server.send([0, "Disconnected"]);
    server.send([2, { Text: key("keyDown", "from-2") }]);
    server.send([1, { Text: key("keyDown", "from-1") }]);
    server.send([1, "Disconnected"]);
    server.send([2, { Text: key("keyDown", "then-2") }]);
    server.send([2, "Disconnected"]);
    const state = pkg.ctx.state();
    expect(state.type === "Running" && state.connected()).toBe(false);
    server.send([3, "Connected"]);
    server.send([3, { Text: key("keyDown", "from-3") }]);
    await vi.waitUntil(() => h.taken.length >= 3);
    expect(h.taken).toEqual([{ id: "from-1" }, { id: "then-2" }, { id: "from-3" }]);
  });
});
