import { describe, expect, it, vi } from "vitest";
import { Package } from "@kestrolune/engine";
import { confirmSignIn, userOf } from "../src/app/account";
import { settingsPackages } from "../src/app/packageList";
import { createWebSocketServerApi } from "../src/app/webSocketServerApi";

describe("the Connections list", () => {
  it("lists the packages with a panel by name, and leaves the core's list in name order", () => {
    const panel = async () => ({ default: () => null });
    const names = ["WebSocket Server", "Streamlabs", "Logic", "Websocket", "Stream Deck WebSocket", "Discord"];
    const packages = names.map((name) => new Package({ name, SettingsUI: name === "Logic" ? undefined : panel }));
    expect(settingsPackages(packages).map((p) => p.name)).toEqual([
      "Discord",
      "Stream Deck WebSocket",
      "Streamlabs",
      "Websocket",
      "WebSocket Server",
    ]);
    expect(packages.map((p) => p.name)).toEqual([
      "Discord",
      "Logic",
      "Stream Deck WebSocket",
      "Streamlabs",
      "Websocket",
      "WebSocket Server",
    ]);
  });
});

describe("signing in", () => {
  const user = { id: "1", email: "a@b.c" };
  const reply = <T>(status: number, body: T) => ({ status, body, headers: {} });
  const getUser = { queryKey: ["getUser"], queryFn: async () => reply(200, user) };

  it.each([
    ["a user", reply(200, user), user],
    ["no user", reply(200, null), null],
    ["a refusal", reply(401, { error: "no" }), null],
  ])("getUser returning %s counts as signed in only with a user", (_what, r, expected) => {
    expect(userOf(r as never)).toEqual(expected);
  });

  it("succeeds only once the refreshed user query returns a user", async () => {
    const order: string[] = [];
    const cache = (r: unknown) => ({
      invalidateQueries: vi.fn(async () => void order.push("invalidate")),
      fetchQuery: vi.fn(async () => {
        order.push("fetch");
        return r as never;
      }),
    });
    await expect(confirmSignIn(cache(reply(200, user)), getUser)).resolves.toEqual(user);
    expect(order).toEqual(["invalidate", "fetch"]);
    await expect(confirmSignIn(cache(reply(401, null)), getUser)).rejects.toThrow();
  });
});

describe("WebSocket servers for packages", () => {
  it("starts a subscription per port and sends exactly port, client and data", async () => {
    const stop = vi.fn();
    const rpc = { addSubscription: vi.fn(() => stop), mutation: vi.fn(async () => null) };
    const api = createWebSocketServerApi(rpc as never);
    const onData = vi.fn();
    const stopFn = await api.startServer(4455, onData);
    expect(rpc.addSubscription).toHaveBeenCalledWith(["websocket.server", 4455], { onData });
    api.stopServer(stopFn);
    expect(stop).toHaveBeenCalled();
    await api.sendMessage({ port: 4455, client: null, data: "hi", extra: 1 } as never);
    expect(rpc.mutation).toHaveBeenCalledWith(["websocket.send", { port: 4455, client: null, data: "hi" }]);
  });
});

describe("package registration", () => {
  it("registers every package in its slot's order, each under its slot's name", async () => {
    const { Core } = await import("@kestrolune/engine");
    const { packageSlots, registerPackages } = await import("../src/app/packages");
    const services = {
      webSocketServers: createWebSocketServerApi({ addSubscription: vi.fn(), mutation: vi.fn() } as never),
      rpc: { query: vi.fn() } as never,
    };
    const core = new Core();
    registerPackages(core, services);
    expect(core.packages.map((p) => p.name)).toEqual(packageSlots(services).map((slot) => slot.name));
    expect(packageSlots(services)).toHaveLength(25);
    // A resource whose entries come from a package's panel says which one, and that tab exists.
    const tabs = settingsPackages(core.packages).map((p) => p.name);
    const sourced = core.packages.flatMap((p) => [...p.resources]).filter((type) => type.sources !== undefined);
    expect(sourced.map((type) => type.name).sort()).toEqual(
      ["Discord Account", "Discord Bot", "MIDI Input", "MIDI Output", "OBS Instance", "Twitch Account", "VTube Studio Instance"].sort(),
    );
    for (const type of sourced)
      expect(type.sourcesHint, type.name).toMatch(new RegExp(`in Connections \\(the plug icon\\) → (${tabs.join("|")})\\.$`));
    // The first import of every package is compiled inside the test, which takes well over
    // 30 s on a machine loaded by parallel builds; the limit only guards against a hang.
  }, 180_000);
});
