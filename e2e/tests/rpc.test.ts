// The RPC bridge in the real application: the page's client over the shell's window events
// to the host's bridge plugin and router.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";
import { loadRpcClient, untilReloaded } from "../lib/rpc_client";
import { until } from "../lib/until";

let app: RunningApp;
let folder: string;

const loadClient = () => loadRpcClient(app);

const running = () => app.session.evaluate<number>("() => window.__rpc.rpcClient.query(['test.running', null])");

const outcome = (call: string) =>
  app.session.evaluate(`() => ${call}.then(
    (value) => ({ resolved: value }),
    (e) => ({ rpcError: e instanceof window.__rpc.RpcError, error: e instanceof Error, code: e.code, message: e.message }))`);

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "kestrolune-rpc-e2e-"));
  mkdirSync(join(folder, "sub"));
  writeFileSync(join(folder, "notes.txt"), "x");
  app = await startApp();
  await loadClient();
});

afterAll(async () => {
  await app?.dispose();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

describe("RPC bridge", () => {
  it("lists a folder through fs.list", async () => {
    const entries = await app.session.evaluate<unknown[]>("(dir) => window.__rpc.rpcClient.query(['fs.list', dir])", folder);
    expect(entries).toHaveLength(2);
    expect(entries).toEqual(expect.arrayContaining([{ Dir: "sub" }, { File: "notes.txt" }]));
  });

  it("rejects with an RpcError carrying the host's code and message", async () => {
    expect(await outcome("window.__rpc.rpcClient.query(['no.such.key', null])")).toEqual({
      rpcError: true,
      error: false,
      code: 404,
      message: "the requested operation is not supported by this server",
    });
    expect(await outcome("window.__rpc.rpcClient.query(['fs.list', 5])")).toMatchObject({
      rpcError: true,
      code: 400,
      message: "error deserializing procedure arguments",
    });
    expect(await outcome("window.__rpc.rpcClient.mutation(['fs.list', '/'])")).toMatchObject({ code: 404 });
  });

  it("delivers subscription items and stops a subscription on request", async () => {
    await app.session.evaluate(`() => {
      window.__ticks = [];
      window.__stopTicks = window.__rpc.rpcClient.addSubscription(['test.ticks', null], {
        onData: (n) => window.__ticks.push(n),
      });
    }`);
    await until(
      () => app.session.execute<number[]>("return window.__ticks"),
      (t) => t.length >= 3,
      "three ticks",
    );
    expect(await app.session.execute("return window.__ticks.slice(0, 3)")).toEqual([0, 1, 2]);
    expect(await running()).toBe(1);
    await app.session.execute("window.__stopTicks(); return true;");
    expect(await until(running, (n) => n === 0, "the stop")).toBe(0);
  });

  it("stops the window's running subscriptions when the page reloads", async () => {
    await app.session.evaluate("() => { window.__rpc.rpcClient.addSubscription(['test.ticks', null], { onData: () => {} }); }");
    expect(await until(running, (n) => n === 1, "the subscription to run")).toBe(1);
    await app.session.execute("location.reload(); return true;");
    await untilReloaded(app);
    await loadClient();
    expect(await until(running, (n) => n === 0, "the reload to stop it")).toBe(0);
  });
});
