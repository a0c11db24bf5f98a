// Client texts into a graph: 20 `ws` clients each send 5,000 texts to a "WebSocket Server" port
// of the running app, whose graph counts every "WSS Event" in a graph variable and, when the count
// reaches the total, sends "counted" to every client. Every text must be counted, none lost.
// Against, in the same run: the same 20 senders into a Node `ws` server that only counts (the
// ratio asked for), and the same texts into a bare "websocket.server" subscription of the page's
// RPC client that only counts (what the host's delivery to the page allows, without a graph), and
// the same graph in the same page fed the same items without the host (what the web view's
// script engine allows the graph, whatever the delivery).
import type { AddressInfo } from "node:net";
import { createConnection } from "node:net";
import { afterAll, beforeAll, expect, it } from "vitest";
import WebSocket, { WebSocketServer } from "ws";
import { freePort, startApp, type RunningApp } from "../e2e/lib/app";
import { pageScript } from "./pageScript";
import { until } from "../e2e/lib/until";
import { loadRpcClient } from "../e2e/lib/rpc_client";
import { projectText, startWithProject } from "../e2e/lib/storedProject";
import type { PageCounterRun } from "./pageCounterGraph";

const senders = 20;
const textsEach = Number(process.env.BENCH_TEXTS_EACH ?? 5_000);
const total = senders * textsEach;

let app: RunningApp;
beforeAll(async () => {
  app = await startApp();
});
afterAll(async () => {
  await app?.dispose();
});

const listening = (port: number) =>
  new Promise<boolean>((ok) => {
    const s = createConnection({ host: "127.0.0.1", port });
    s.once("connect", () => (s.destroy(), ok(true)));
    s.once("error", () => ok(false));
  });

const untilListening = (port: number) => until(() => listening(port), Boolean, `port ${port} listening`, 20_000, 20);

async function openSenders(port: number): Promise<WebSocket[]> {
  return Promise.all(
    Array.from({ length: senders }, () => {
      const ws = new WebSocket(`ws://127.0.0.1:${port}/`);
      return new Promise<WebSocket>((ok, fail) => ws.once("open", () => ok(ws)).once("error", fail));
    }),
  );
}

function sendAll(sockets: WebSocket[]): void {
  for (let i = 0; i < textsEach; i++) for (const ws of sockets) ws.send(`text ${i}`);
}

/** Seconds from the first send until `finished` resolves. */
async function timed(sockets: WebSocket[], finished: Promise<unknown>): Promise<number> {
  const start = performance.now();
  sendAll(sockets);
  await finished;
  return (performance.now() - start) / 1000;
}

/** Every "WSS Event" adds one to the graph variable "count"; at the total, "counted" goes to every client. */
function counterProject(port: number): string {
  const project = JSON.parse(
    projectText(
      "WSS Counter",
      [
        { id: 1, package: "WebSocket Server", schema: "WSS Event" },
        { id: 2, package: "Variables", schema: "Set Graph Variable", properties: { variable: "100" } },
        { id: 3, package: "Utils", schema: "Add Ints", defaultValues: { one: 0, two: 1 } },
        { id: 4, package: "Variables", schema: "Get Graph Variable", properties: { variable: "100" } },
        { id: 5, package: "Logic", schema: "Branch", defaultValues: { condition: false } },
        { id: 6, package: "Utils", schema: "Compare Int", defaultValues: { number: 0, compare: total } },
        { id: 7, package: "Variables", schema: "Get Graph Variable", properties: { variable: "100" } },
        { id: 8, package: "WebSocket Server", schema: "WSS Emit", defaultValues: { port, client: null, data: "counted" } },
      ],
      [
        [1, "exec", 2, "exec"],
        [3, "output", 2, ""],
        [4, "", 3, "one"],
        [2, "exec", 5, "exec"],
        [6, "outputE", 5, "condition"],
        [7, "", 6, "number"],
        [5, "true", 8, "exec"],
      ],
    ),
  ) as { counter: number; graphs: { variables: unknown[] }[] };
  project.graphs[0].variables = [{ id: 100, name: "count", value: 0, type: "int" }];
  project.counter = 101;
  return JSON.stringify(project);
}

/** The graph fed in the page without the host (pageCounterGraph.ts); answers its events per second. */
async function pageGraphRate(project: string, port: number): Promise<number> {
  const script = await pageScript("pageCounterGraph", "runPageCounter", "__pageCounter");
  await app.session.execute(`${script}; return true;`);
  // About as many items per task as the host's deliveries carry on average in the application's
  // round: the host holds events back while the page still runs the last delivery, so a page
  // that cannot keep up gets them in large batches (50 to 60 deliveries for the 100,020 items
  // while this was written).
  const run: PageCounterRun = { project: JSON.parse(project), port, senders, textsEach, batch: 2_000 };
  await app.session.execute("window.__pageCounter(arguments[0]).then((ms) => (window.__pageMs = ms)); return true;", run);
  const ms = await until(
    () => app.session.execute<number | null>("return window.__pageMs ?? null"),
    (v) => v !== null,
    "the graph in the page",
    600_000,
    500,
  );
  return total / ((ms as number) / 1000);
}

const countInApp = () =>
  app.session.execute<number | null>(
    "const p = JSON.parse(localStorage.getItem('project') ?? 'null'); return p?.graphs?.[0]?.variables?.[0]?.value ?? null;",
  );

it("counts every text of 20 clients in a graph, against a Node server that only counts", async () => {
  // Baseline: a `ws` server in this process that counts.
  const baseline = new WebSocketServer({ host: "127.0.0.1", port: 0 });
  await new Promise((ok) => baseline.once("listening", ok));
  let counted = 0;
  const baseDone = new Promise<void>((ok) => baseline.on("connection", (ws) => ws.on("message", () => ++counted === total && ok())));
  const baseSockets = await openSenders((baseline.address() as AddressInfo).port);
  const baseSeconds = await timed(baseSockets, baseDone);
  baseSockets.forEach((s) => s.close());
  await new Promise((ok) => baseline.close(ok));

  // The host's delivery alone: a subscription of the page's RPC client that only counts.
  await loadRpcClient(app);
  const rawPort = await freePort();
  await app.session.evaluate(
    `(port) => { window.__count = 0; window.__stop = window.__rpc.rpcClient.addSubscription(["websocket.server", port], { onData: () => { window.__count++; } }); }`,
    rawPort,
  );
  await untilListening(rawPort);
  const rawSockets = await openSenders(rawPort);
  // Connected items count too; polled only now and then, so as not to compete with the items.
  const rawDone = until(
    () => app.session.execute<number>("return window.__count"),
    (count) => count >= total + senders,
    "every raw item",
    600_000,
    500,
  );
  const rawSeconds = await timed(rawSockets, rawDone);
  rawSockets.forEach((s) => s.close());
  await app.session.execute("window.__stop(); return true;");

  // The graph without the host, in the same page; before the application's run, which reloads the page.
  const port = await freePort();
  const pageRate = await pageGraphRate(counterProject(port), port);

  // The application: the graph counts, and says when it has counted all.
  await startWithProject(app, "WSS Counter", counterProject(port), { wsPorts: JSON.stringify([port]) });
  await untilListening(port);
  const sockets = await openSenders(port);
  const appDone = new Promise((ok) => sockets[0].on("message", (data) => String(data) === "counted" && ok(undefined)));
  const appSeconds = await timed(sockets, appDone);
  // Nothing beyond the texts sent is counted later either.
  await new Promise((r) => setTimeout(r, 3000));
  const final = await countInApp();
  sockets.forEach((s) => s.close());
  expect(final).toBe(total);

  const rate = (seconds: number) => (total / seconds).toFixed(0);
  console.log(
    `WSS Event: ${senders} clients x ${textsEach} texts, ${final} counted by the graph, none lost; ` +
      `graph ${rate(appSeconds)} events/s; Node ws server that only counts ${rate(baseSeconds)} events/s; ` +
      `ratio baseline/graph ${(appSeconds / baseSeconds).toFixed(1)}; ` +
      `the page's bare subscription ${rate(rawSeconds)} items/s (graph/bare ${(rawSeconds / appSeconds).toFixed(2)}); ` +
      `the graph fed in the page without the host ${pageRate.toFixed(0)} events/s ` +
      `(ratio baseline/page graph ${(total / baseSeconds / pageRate).toFixed(1)})`,
  );
}, 1_800_000);
