import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WebSocket as NodeWebSocket, WebSocketServer, type WebSocket as PeerSocket } from "ws";
import type { AddressInfo } from "node:net";
import { createWebsocketPackage } from "../../src/websocket";
import { messageText, type WebsocketRecord } from "../../src/websocket/context";
import { notStartedReason, startupConcurrency, startupConnectLimit } from "../../src/shared/attemptQueue";
import { hiddenRowsText, panelRows } from "../../src/shared/panelRows";
import { startSilentTcpPeer } from "../../../../e2e/standins/silentPeers";
import { driveTimers, untilTrue } from "../shared/drivenClock";
import { harness } from "./harness";

// The package's connections against a real `ws` server in this process.
let server: WebSocketServer;
let url: string;
const peers: PeerSocket[] = [];
const opened = () => peers.length;

beforeEach(async () => {
  localStorage.clear();
  openSocket.mockClear();
  peers.length = 0;
  server = new WebSocketServer({ host: "127.0.0.1", port: 0 });
  server.on("connection", (socket) => peers.push(socket));
  await new Promise((ok) => server.once("listening", ok));
  url = `ws://127.0.0.1:${(server.address() as AddressInfo).port}/`;
});
afterEach(async () => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  for (const client of server.clients) client.terminate();
  await new Promise((ok) => server.close(ok));
});

// A page's WebSocket reports failures as events only; ws throws them when nobody listens.
const openSocket = vi.fn((target: string) => new NodeWebSocket(target).on("error", () => {}) as unknown as WebSocket);
const attemptLimit = 300;
const start = () => createWebsocketPackage({ openSocket, attemptLimit });
/**
 * Attempts the package started at URLs beginning with `prefix`; a connection an earlier test
 * left open may still reopen to its own server while this one runs.
 */
const attemptsAt = (prefix: string) => openSocket.mock.calls.filter(([target]) => target.startsWith(prefix)).length;
/** The client's socket of the package's `index`th attempt. */
const clientSocket = (index: number) => openSocket.mock.results[index].value as NodeWebSocket;
/** Longer than any retry or limit of the package. */
const longAfter = 60_000;
const stored = () => JSON.parse(localStorage.getItem("wsServers") ?? "null") as unknown;
const stateOf = (pkg: ReturnType<typeof start>, key = url) => pkg.ctx.websockets.get(key)?.type;

describe("connections", () => {
  it("reopens a connection the server closes exactly once; the reopened one, closed too, stays disconnected until Connect", async () => {
    driveTimers();
    const pkg = start();
    pkg.ctx.addWebsocket(url);
    expect(stored()).toEqual([url]);
    await untilTrue(() => stateOf(pkg) === "connected");

    peers[0].close();
    await untilTrue(() => stateOf(pkg) === "disconnected");
    await vi.advanceTimersByTimeAsync(0);
    expect(attemptsAt(url)).toBe(2);
    await untilTrue(() => opened() === 2 && stateOf(pkg) === "connected");
    peers[1].close();
    await untilTrue(() => stateOf(pkg) === "disconnected");
    await vi.advanceTimersByTimeAsync(longAfter);
    expect(attemptsAt(url)).toBe(2);
    expect(stateOf(pkg)).toBe("disconnected");

    pkg.ctx.addWebsocket(url); // the panel's "Connect"
    await untilTrue(() => stateOf(pkg) === "connected");
    expect(opened()).toBe(3);
  });

  it("does not retry an attempt that never opened", async () => {
    driveTimers();
    const pkg = start();
    await new Promise((ok) => server.close(ok));
    pkg.ctx.addWebsocket(url);
    await untilTrue(() => stateOf(pkg) === "disconnected");
    await vi.advanceTimersByTimeAsync(longAfter);
    expect(attemptsAt(url)).toBe(1);
  });

  it("a URL the WebSocket refuses shows disconnected with the reason and does not stop the next start", async () => {
    const pkg = start();
    pkg.ctx.addWebsocket("not a url");
    const record = pkg.ctx.websockets.get("not a url");
    expect(record?.type).toBe("disconnected");
    expect(record?.type === "disconnected" && record.reason).toMatch(/./);
    expect(stored()).toEqual(["not a url"]);
    const again = start();
    await untilTrue(() => again.ctx.websockets.get("not a url")?.type === "disconnected");
    const reason = (again.ctx.websockets.get("not a url") as { reason?: string }).reason;
    expect(reason).toMatch(/^The URL was refused: ./);
  });

  it("removing a URL closes it, unlists it, and a late open of a removed attempt brings nothing back", async () => {
    const pkg = start();
    pkg.ctx.addWebsocket(url);
    pkg.ctx.removeWebsocket(url); // still connecting
    expect(stored()).toEqual([]);
    // Once the socket is closed on this side, its listeners have run.
    await untilTrue(() => clientSocket(0).readyState === NodeWebSocket.CLOSED);
    expect(pkg.ctx.websockets.has(url)).toBe(false);
    expect(stored()).toEqual([]);
    expect(start().ctx.websockets.size).toBe(0);
  });

  it("an attempt to a peer that accepts TCP and never answers fails at its time limit and is not repeated", async () => {
    const peer = await startSilentTcpPeer();
    try {
      driveTimers();
      const pkg = start();
      pkg.ctx.addWebsocket(peer.url);
      await untilTrue(() => peer.accepted() === 1);
      await vi.advanceTimersByTimeAsync(attemptLimit - 1);
      expect(stateOf(pkg, peer.url)).toBe("connecting");
      await vi.advanceTimersByTimeAsync(1);
      expect(pkg.ctx.websockets.get(peer.url)).toEqual({ type: "disconnected", reason: `No answer within ${attemptLimit / 1000} s` });
      await vi.advanceTimersByTimeAsync(longAfter);
      expect(attemptsAt(peer.url)).toBe(1);
      expect(peer.accepted()).toBe(1);
    } finally {
      await peer.close();
    }
  });

  it("a long stored list is listed at once and connected in the background, a few at a time, up to a limit", async () => {
    const peer = await startSilentTcpPeer();
    try {
      driveTimers();
      const urls = Array.from({ length: 20_000 }, (_, i) => `${peer.url}/${i}`);
      localStorage.setItem("wsServers", JSON.stringify(urls));
      const setItem = vi.spyOn(Storage.prototype, "setItem");
      const pkg = start();
      // Listed in order before anything connects; start-up writes nothing back.
      expect([...pkg.ctx.websockets.keys()]).toEqual(urls);
      expect(attemptsAt(peer.url)).toBe(0);
      expect(setItem).not.toHaveBeenCalled();
      expect(stateOf(pkg, urls[startupConnectLimit - 1])).toBe("connecting");
      expect(pkg.ctx.websockets.get(urls[startupConnectLimit])).toEqual({ type: "disconnected", reason: notStartedReason });
      // The silent peer holds each attempt for its whole limit: the first batch waits there.
      await vi.advanceTimersByTimeAsync(0);
      expect(attemptsAt(peer.url)).toBe(startupConcurrency);
      await untilTrue(() => peer.accepted() === startupConcurrency);
      await vi.advanceTimersByTimeAsync(attemptLimit - 1);
      expect(attemptsAt(peer.url)).toBe(startupConcurrency);
      await vi.advanceTimersByTimeAsync(1);
      expect(attemptsAt(peer.url)).toBe(2 * startupConcurrency);
      // Each batch in turn, up to the limit.
      await vi.advanceTimersByTimeAsync(attemptLimit * Math.ceil(startupConnectLimit / startupConcurrency));
      expect(stateOf(pkg, urls[startupConnectLimit - 1])).toBe("disconnected");
      expect(attemptsAt(peer.url)).toBe(startupConnectLimit);
      expect(setItem).not.toHaveBeenCalled();
    } finally {
      await peer.close();
    }
  }, 20_000);

  it("adding a listed URL again closes the older socket, whose close leaves the new one alone", async () => {
    const pkg = start();
    pkg.ctx.addWebsocket(url);
    await untilTrue(() => stateOf(pkg) === "connected");
    const closed = new Promise((ok) => peers[0].once("close", ok));
    pkg.ctx.addWebsocket(url);
    await closed;
    await untilTrue(() => stateOf(pkg) === "connected");
    // Once the older socket is closed on this side too, its listeners have run.
    await untilTrue(() => clientSocket(0).readyState === NodeWebSocket.CLOSED);
    expect(stateOf(pkg)).toBe("connected");
    expect(opened()).toBe(2);
    expect(stored()).toEqual([url]);
  });

  it("reopens the stored URLs in order at start; stored text that is not a list is ignored and kept", async () => {
    localStorage.setItem("wsServers", JSON.stringify([url, `${url}second`]));
    expect([...start().ctx.websockets.keys()]).toEqual([url, `${url}second`]);
    await untilTrue(() => opened() === 2);

    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    localStorage.setItem("wsServers", "{broken");
    expect(start().ctx.websockets.size).toBe(0);
    expect(localStorage.getItem("wsServers")).toBe("{broken");
    expect(warn).toHaveBeenCalled();
  });
});

describe("the panel's rows", () => {
  it.each([
    [2, 3, { shown: ["a", "b"], hidden: 0, hiddenNotConnected: 0 }, undefined],
    [4, 2, { shown: ["a", "b"], hidden: 2, hiddenNotConnected: 1 }, "2 more listed URLs are not shown; 1 of them are not connected."],
  ])("of %s listed URLs with %s shown", (count, limit, rows, text) => {
    const states = ["connected", "connecting", "connected", "disconnected"] as const;
    const records = ["a", "b", "c", "d"].slice(0, count).map((url, i) => [url, { type: states[i] }] as [string, WebsocketRecord]);
    const found = panelRows(records, limit);
    expect(found).toEqual(rows);
    expect(hiddenRowsText(found)).toBe(text);
  });
});

describe("nodes", () => {
  it("WS Event hands text and binary frames (as UTF-8) to the graph with the URL", async () => {
    const pkg = start();
    const h = harness();
    h.core.registerPackage(() => pkg);
    h.takeFrom(h.place(pkg, "WS Event"), ["ip", "data"]);
    pkg.ctx.addWebsocket(url);
    await untilTrue(() => opened() === 1);
    peers[0].send("plain");
    peers[0].send(Buffer.from("héllo", "utf8"));
    await untilTrue(() => h.taken.length === 2);
    expect(h.taken).toEqual([
      { ip: url, data: "plain" },
      { ip: url, data: "héllo" },
    ]);
  });

  it("WS Emit sends on a connected URL and fails with an empty message otherwise", async () => {
    const pkg = start();
    const h = harness();
    h.core.registerPackage(() => pkg);
    const received: string[] = [];
    server.on("connection", (socket) => socket.on("message", (data) => received.push(String(data))));
    pkg.ctx.addWebsocket(url);
    const emit = h.place(pkg, "WS Emit", { ip: url, data: "hi" });
    await expect(h.runNode(emit)).rejects.toThrow(new Error("")); // still connecting
    await untilTrue(() => stateOf(pkg) === "connected");
    await h.runNode(emit);
    await untilTrue(() => received.length === 1);
    expect(received).toEqual(["hi"]);
    await expect(h.runNode(h.place(pkg, "WS Emit", { ip: "ws://unlisted/", data: "x" }))).rejects.toThrow(new Error(""));
  });
});

describe("message text", () => {
  it.each([
    ["a string as it is", "héllo", "héllo"],
    ["UTF-8 bytes", new TextEncoder().encode("héllo").buffer, "héllo"],
    ["a byte view", new TextEncoder().encode("ok"), "ok"],
    ["invalid bytes as replacement characters", new Uint8Array([0x61, 0xff, 0x62]).buffer, "a\uFFFDb"],
  ])("decodes %s", (_, data, text) => {
    expect(messageText(data)).toBe(text);
  });
});
