// Local WebSocket servers. (1) Throughput: 50 `ws` clients, 10,000 broadcasts issued by
// the page through "websocket.send", against the same broadcasts issued inside a minimal
// Beast broadcast server (native/beast_broadcast.cpp, compiled into bench/output/). Both
// are timed in this process from the start of the broadcasts until every client has every
// message. (2) Cost: one "websocket.send" to a server with one client, against the same
// mutation for a port without a server (the bridge's round trip with a body that does
// nothing), interleaved in blocks; medians of the block means.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { mkdirSync } from "node:fs";
import { createConnection } from "node:net";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, it } from "vitest";
import WebSocket from "ws";
import { freePort, startApp, type RunningApp } from "../e2e/lib/app";
import { until } from "../e2e/lib/until";
import { loadRpcClient } from "../e2e/lib/rpc_client";
import { median } from "./stats";

const clients = 50;
const broadcasts = 10_000;
const outDir = resolve(__dirname, "output");

let app: RunningApp;
let baseline: ChildProcess | undefined;

function buildBaseline(): string {
  mkdirSync(outDir, { recursive: true });
  const exe = join(outDir, "beast_broadcast");
  execFileSync("c++", ["-std=c++20", "-O2", "-o", exe, join(__dirname, "native/beast_broadcast.cpp"), "-pthread"]);
  return exe;
}

function startBaseline(exe: string): Promise<number> {
  return new Promise((ok, fail) => {
    baseline = spawn(exe, [], { stdio: ["ignore", "pipe", "inherit"] });
    baseline.once("error", fail);
    baseline.stdout!.once("data", (data) => ok(Number(String(data).trim())));
  });
}

const listening = (port: number) =>
  new Promise<boolean>((ok) => {
    const s = createConnection({ host: "127.0.0.1", port });
    s.once("connect", () => (s.destroy(), ok(true)));
    s.once("error", () => ok(false));
  });

// Connects the clients; done() resolves once each has received count messages.
async function connect(port: number, count: number): Promise<{ sockets: WebSocket[]; done: Promise<void> }> {
  const sockets: WebSocket[] = [];
  const finished: Promise<void>[] = [];
  for (let i = 0; i < clients; i++) {
    const ws = new WebSocket(`ws://127.0.0.1:${port}/`);
    let received = 0;
    finished.push(new Promise((ok) => ws.on("message", () => ++received === count && ok())));
    await new Promise((ok, fail) => ws.once("open", ok).once("error", fail));
    sockets.push(ws);
  }
  return { sockets, done: Promise.all(finished).then(() => undefined) };
}

beforeAll(async () => {
  // 10,000 broadcasts, or 6,100 sequential mutations, in one script run.
  app = await startApp({ scriptLimitMs: 300_000 });
  await loadRpcClient(app);
});
afterAll(async () => {
  baseline?.kill();
  await app?.dispose();
});

it("broadcast throughput against a minimal Beast broadcast server", async () => {
  // Baseline.
  const basePort = await startBaseline(buildBaseline());
  const base = await connect(basePort, broadcasts);
  let t = performance.now();
  base.sockets[0].send(`go ${broadcasts}`);
  await base.done;
  const baseSeconds = (performance.now() - t) / 1000;
  base.sockets.forEach((s) => s.close());

  // The application: the page issues the broadcasts, 32 mutations in flight at a time.
  const port = await freePort();
  await app.session.evaluate(
    `(port) => { window.__stopServer = window.__rpc.rpcClient.addSubscription(["websocket.server", port], { onData: () => {} }); }`,
    port,
  );
  await until(() => listening(port), Boolean, `port ${port} listening`, 20_000, 20);
  const ours = await connect(port, broadcasts);
  const pipelined = (target: number) =>
    app.session.evaluate(
      `async (port, count) => {
        let next = 0;
        const lane = async () => {
          while (next < count) {
            const i = next++;
            await window.__rpc.rpcClient.mutation(["websocket.send", { port, data: "message " + i }]);
          }
        };
        await Promise.all(Array.from({ length: 32 }, lane));
      }`,
      target,
      broadcasts,
    );
  t = performance.now();
  await pipelined(port);
  await ours.done;
  const oursSeconds = (performance.now() - t) / 1000;
  ours.sockets.forEach((s) => s.close());
  await app.session.execute("window.__stopServer(); return true;");
  // The same pipelined mutations for a port without a server: the bridge's own ceiling.
  t = performance.now();
  await pipelined(await freePort());
  const bridgeSeconds = (performance.now() - t) / 1000;

  const total = clients * broadcasts;
  const baseRate = total / baseSeconds;
  const oursRate = total / oursSeconds;
  console.log(
    `broadcast: ${clients} clients x ${broadcasts} texts; through the page ${oursRate.toFixed(0)} messages/s ` +
      `(${(broadcasts / oursSeconds).toFixed(0)} sends/s); minimal Beast server ${baseRate.toFixed(0)} messages/s; ` +
      `ratio baseline/ours ${(baseRate / oursRate).toFixed(1)}; the same mutations without a server ` +
      `${(broadcasts / bridgeSeconds).toFixed(0)} calls/s`,
  );
});

it("one websocket.send against a no-op mutation round trip", async () => {
  const port = await freePort();
  const idle = await freePort();
  await app.session.evaluate(
    `(port) => { window.__stopServer = window.__rpc.rpcClient.addSubscription(["websocket.server", port], { onData: () => {} }); }`,
    port,
  );
  await until(() => listening(port), Boolean, `port ${port} listening`, 20_000, 20);
  const client = new WebSocket(`ws://127.0.0.1:${port}/`);
  await new Promise((ok, fail) => client.once("open", ok).once("error", fail));
  const blocks = 30;
  const perBlock = 100;
  const out = await app.session.evaluate<{ send: number[]; noop: number[] }>(
    `async (port, idle, blocks, perBlock) => {
      const send = [], noop = [];
      const once = (p) => window.__rpc.rpcClient.mutation(["websocket.send", { port: p, data: "x" }]);
      for (let i = 0; i < 50; i++) { await once(port); await once(idle); }
      for (let b = 0; b < blocks; b++) {
        let t = performance.now();
        for (let i = 0; i < perBlock; i++) await once(port);
        send.push((performance.now() - t) / perBlock);
        t = performance.now();
        for (let i = 0; i < perBlock; i++) await once(idle);
        noop.push((performance.now() - t) / perBlock);
      }
      return { send, noop };
    }`,
    port,
    idle,
    blocks,
    perBlock,
  );
  client.close();
  await app.session.execute("window.__stopServer(); return true;");
  const send = median(out.send);
  const noop = median(out.noop);
  console.log(
    `websocket.send to one client: median ${(send * 1000).toFixed(0)} µs; no-op mutation: median ` +
      `${(noop * 1000).toFixed(0)} µs; ratio ${(send / noop).toFixed(2)} (goal at most 1.5; ${blocks} blocks of ${perBlock})`,
  );
});
