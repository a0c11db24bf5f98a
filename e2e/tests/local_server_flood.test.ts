// Many clients on two local WebSocket servers flood them with texts of the largest size a
// message may have while the page is busy: what the host holds for them stays within its budgets
// because the servers stop reading from their clients (TCP then holds them back), every text
// reaches the page once and in order per client, a reload drops what waited for the old page at
// once, and SIGTERM ends the application at once, clients waiting or not.
import { setTimeout as sleep } from "node:timers/promises";
import { afterAll, beforeAll, expect, it } from "vitest";
import WebSocket from "ws";
import { freePort, startApp, type RunningApp } from "../lib/app";
import { listening } from "../lib/listening";
import { busyPageScript } from "../lib/page";
import { running } from "../lib/process";
import { anonMiB, appPid, peakAnonMiBDuring } from "../lib/processMemory";
import { loadRpcClient, untilReloaded } from "../lib/rpc_client";
import { until } from "../lib/until";

const portCount = 2;
const clientsPerPort = 32;
// The WebSocket layer's default limit for one message.
const textBytes = 16 * 1024 * 1024;
const tagBytes = 32;
const hostAllowanceMiB = 512;

// Every text is its tag, "port:client:seq:" padded to tagBytes, then this one shared padding:
// a fragment each, sent with a zero mask, so the senders copy nothing per text.
const padding = Buffer.alloc(textBytes - tagBytes, "x");

let app: RunningApp;
let pid: number;
let idleMiB: number;

beforeAll(async () => {
  app = await startApp();
  await loadRpcClient(app);
  pid = appPid(app);
  idleMiB = anonMiB(pid);
});

afterAll(async () => {
  await app?.dispose();
});

const busyFor = (ms: number, then = "") => app.session.execute(busyPageScript(ms, then));

/**
 * A "websocket.server" subscription per port whose page keeps no text, only each sender's count,
 * and notes any text that is not the next one of its sender or not whole.
 */
async function serveInPage(): Promise<number[]> {
  const ports: number[] = [];
  for (let k = 0; k < portCount; k++) ports.push(await freePort());
  await app.session.evaluate(
    `(ports, textBytes, tagBytes) => {
      const flood = (window.__flood = { counts: {}, faults: [] });
      const onData = ([, message]) => {
        if (typeof message !== "object") return;
        const text = message.Text;
        const [port, client, seq] = text.slice(0, tagBytes).split(":");
        const sender = port + ":" + client;
        const expected = flood.counts[sender] ?? 0;
        if ((Number(seq) !== expected || text.length !== textBytes) && flood.faults.length < 10)
          flood.faults.push(sender + ": text " + seq + " (" + text.length + " bytes) where " + expected + " was due");
        flood.counts[sender] = expected + 1;
      };
      const stops = ports.map((port) => window.__rpc.rpcClient.addSubscription(["websocket.server", port], { onData }));
      window.__stopFlood = () => stops.forEach((stop) => stop());
    }`,
    ports,
    textBytes,
    tagBytes,
  );
  for (const port of ports) await until(() => listening(port), Boolean, `port ${port} to listen`);
  return ports;
}

interface Sender {
  readonly name: string;
  /** Whether the connection has closed (the server dropped it, or stop() ended it). */
  readonly closed: () => boolean;
  /**
   * Ends the connection at once, cutting off a text still being written; answers how many texts
   * were written whole to the socket. Those reach the server; the one cut off may have too.
   */
  stop(): number;
}

/** Sends tagged texts, each once the one before has been written to the socket. */
async function startSender(port: number, client: string): Promise<Sender> {
  const ws = new WebSocket(`ws://127.0.0.1:${port}/`, { perMessageDeflate: false, generateMask: (mask) => mask.fill(0) });
  ws.on("error", () => undefined); // a server that stops drops its clients
  await new Promise((ok, fail) => ws.once("open", ok).once("error", fail));
  const name = `${port}:${client}`;
  let closed = false;
  ws.once("close", () => (closed = true));
  let written = 0;
  const next = () => {
    if (ws.readyState !== WebSocket.OPEN) return;
    ws.send(`${name}:${written}:`.padEnd(tagBytes, "x"), { fin: false });
    ws.send(padding, { fin: true }, (error) => {
      if (error) return;
      written++;
      next();
    });
  };
  next();
  return {
    name,
    closed: () => closed,
    stop: () => {
      ws.terminate();
      return written;
    },
  };
}

const startSenders = (ports: number[]) =>
  Promise.all(ports.flatMap((port) => Array.from({ length: clientsPerPort }, (_, k) => startSender(port, String(k)))));

const pageCounts = () => app.session.execute<{ counts: Record<string, number>; faults: string[] }>("return window.__flood;");

it("drops the texts waiting for a page that reloads, ends the clients waiting for the host, and shrinks", async () => {
  const ports = await serveInPage();
  const senders = await startSenders(ports);
  const { peak } = await peakAnonMiBDuring(pid, async () => {
    await busyFor(3_000, "location.reload();");
    // The default wait: the new page is not held up behind what waited for the old one.
    await untilReloaded(app);
  });
  // The reload stopped the servers, which dropped their clients, also those that waited.
  await until(
    () => senders.filter((s) => !s.closed()).length,
    (open) => open === 0,
    "every client dropped",
    5_000,
  );
  await Promise.all(senders.map((s) => s.stop()));
  const after = await until(
    () => anonMiB(pid),
    (mib) => mib < idleMiB + 64,
    "the host to give back what waited",
  );
  console.log(`reload: host anonymous memory idle ${idleMiB.toFixed(0)} MiB, peak ${peak.toFixed(0)} MiB, after ${after.toFixed(0)} MiB`);
  expect(peak, "texts waited in the host").toBeGreaterThan(idleMiB + 64);
  expect(peak).toBeLessThan(idleMiB + hostAllowanceMiB);
  await loadRpcClient(app);
  expect(await app.session.execute("return 1 + 1")).toBe(2);
}, 60_000);

it("holds a flood of many clients for a busy page to a bounded host and delivers each text once, in order", async () => {
  const ports = await serveInPage();
  const { result, peak } = await peakAnonMiBDuring(pid, async () => {
    const senders = await startSenders(ports);
    // WebDriver answers once the page is free again.
    await busyFor(20_000);
    await sleep(2_000);
    const written = senders.map((s) => s.stop());
    const seen = await until(
      pageCounts,
      (f) => f.faults.length > 0 || senders.every((s, k) => (f.counts[s.name] ?? 0) >= written[k]!),
      "every text written in the page",
      60_000,
      250,
    );
    return { senders: senders.map((s) => s.name), written, seen };
  });
  const total = result.written.reduce((a, b) => a + b, 0);
  console.log(
    `flood: ${total} texts of 16 MiB from ${result.written.length} clients on ${portCount} ports ` +
      `(${Math.min(...result.written)} to ${Math.max(...result.written)} each); ` +
      `host anonymous memory idle ${idleMiB.toFixed(0)} MiB, peak ${peak.toFixed(0)} MiB`,
  );
  expect(result.seen.faults).toEqual([]);
  // The text being written when its sender stopped may have arrived too.
  const extra = result.senders.map((name, k) => (result.seen.counts[name] ?? 0) - result.written[k]!);
  expect(extra.filter((n) => n !== 0 && n !== 1)).toEqual([]);
  expect(total).toBeGreaterThan(0);
  expect(peak).toBeLessThan(idleMiB + hostAllowanceMiB);

  // The application is alive: the page answers and a server still talks to a new client.
  expect(await app.session.execute("return 1 + 1")).toBe(2);
  const late = await startSender(ports[0]!, "late");
  await until(pageCounts, (f) => (f.counts[late.name] ?? 0) >= 1, "the late client's text");
  late.stop();
  await app.session.execute("window.__stopFlood(); return true;");
}, 180_000);

it("ends at once on SIGTERM while clients flood a busy page", async () => {
  const ports = await serveInPage();
  const senders = await startSenders(ports);
  // The session goes with the application; its answer never comes.
  busyFor(20_000).catch(() => undefined);
  await until(
    () => anonMiB(pid),
    (mib) => mib > idleMiB + 128,
    "texts to wait in the host",
  );
  const asked = Date.now();
  process.kill(pid, "SIGTERM");
  await until(
    () => running(pid),
    (alive) => !alive,
    "the app to end",
    5_000,
  );
  console.log(`SIGTERM: ended ${Date.now() - asked} ms after it was asked`);
  await until(
    () => senders.filter((s) => !s.closed()).length,
    (open) => open === 0,
    "every client dropped",
    5_000,
  );
}, 60_000);
