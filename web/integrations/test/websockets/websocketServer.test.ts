import { beforeEach, describe, expect, it, vi } from "vitest";
import { None, Some } from "@kestrolune/engine";
import { createWebSocketServerPackage } from "../../src/websocket-server";
import { startFailureText } from "../../src/shared/webSocketServerApi";
import { fakeServers, harness } from "./harness";

beforeEach(() => localStorage.clear());

const stored = () => JSON.parse(localStorage.getItem("wsPorts") ?? "null") as unknown;

function setUp() {
  const host = fakeServers();
  const h = harness();
  const pkg = h.core.registerPackage(() => createWebSocketServerPackage(host.api));
  return { host, h, pkg };
}

describe("servers", () => {
  it("lists a started port, counts its clients, fires the client nodes, and Remove stops and unlists it", async () => {
    const { host, h, pkg } = setUp();
    h.takeFrom(h.place(pkg, "WSS Client Connected"), ["port", "client"]);
    h.takeFrom(h.place(pkg, "WSS Event"), ["port", "client", "data"]);
    h.takeFrom(h.place(pkg, "WSS Client Disconnected"), ["port", "client"]);
    await pkg.ctx.startServer(1890);
    expect(stored()).toEqual([1890]);
    const [server] = host.servers;
    server.send([0, "Connected"]);
    server.send([1, "Connected"]);
    expect([...pkg.ctx.websockets.get(1890)!.connections]).toEqual([0, 1]);
    server.send([0, { Text: "hello" }]);
    server.send([0, "Disconnected"]);
    await vi.waitUntil(() => h.taken.length === 4);
    expect(h.taken).toEqual([
      { port: 1890, client: 0 },
      { port: 1890, client: 1 },
      { port: 1890, client: 0, data: "hello" },
      { port: 1890, client: 0 },
    ]);
    expect([...pkg.ctx.websockets.get(1890)!.connections]).toEqual([1]);

    pkg.ctx.stopServer(1890);
    expect(server.stopped).toBe(true);
    expect(pkg.ctx.websockets.size).toBe(0);
    expect(stored()).toEqual([]);
  });

  it("starting a listed port stops the earlier server first; the earlier one's late items change nothing", async () => {
    const { host, pkg } = setUp();
    await pkg.ctx.startServer(1890);
    await pkg.ctx.startServer(1890);
    expect(host.running(1890)).toHaveLength(1);
    expect(host.servers[0].stopped).toBe(true);
    host.servers[0].stopped = false; // an item already on its way when the stop went out
    host.servers[0].send([0, "Connected"]);
    host.servers[0].fail("late");
    expect(pkg.ctx.websockets.get(1890)!.connections.size).toBe(0);
    expect(pkg.ctx.websockets.get(1890)!.failure()).toBeUndefined();
    expect(stored()).toEqual([1890]);
  });

  it("shows a port the host cannot open and keeps it listed until Remove", async () => {
    const { host, pkg } = setUp();
    await pkg.ctx.startServer(1890);
    host.servers[0].fail("Failed to bind 127.0.0.1:1890: Address already in use");
    expect(pkg.ctx.websockets.get(1890)!.failure()).toBe("Port 1890 is already in use");
    expect(stored()).toEqual([1890]);
    pkg.ctx.stopServer(1890);
    expect(stored()).toEqual([]);
  });

  it("starts the stored ports in order; stored text that does not fit starts none and stays", async () => {
    localStorage.setItem("wsPorts", "[1890, 1891]");
    const { host } = setUp();
    await vi.waitUntil(() => host.servers.length === 2);
    expect(host.servers.map((s) => s.port)).toEqual([1890, 1891]);

    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    localStorage.setItem("wsPorts", "[70000]");
    expect(setUp().host.servers).toHaveLength(0);
    expect(localStorage.getItem("wsPorts")).toBe("[70000]");
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });

  it("WSS Emit sends to every client for None and to one client for Some", async () => {
    const { host, h, pkg } = setUp();
    await h.runNode(h.place(pkg, "WSS Emit", { port: 1890, client: None, data: "all" }));
    await h.runNode(h.place(pkg, "WSS Emit", { port: 1890, client: Some(1), data: "one" }));
    expect(host.sent).toEqual([
      { port: 1890, client: null, data: "all" },
      { port: 1890, client: 1, data: "one" },
    ]);
  });
});

describe("start failure text", () => {
  it.each([
    ["Failed to bind 127.0.0.1:1890: Address already in use", "Port 1890 is already in use"],
    ["Failed to bind 127.0.0.1:80: Permission denied", "Port 1890 could not be opened: Permission denied"],
    ["", "Port 1890 could not be opened"],
  ])("%j reads %j", (message, text) => {
    expect(startFailureText(1890, { message })).toBe(text);
  });
});
