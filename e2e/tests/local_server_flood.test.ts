// Four clients flood a local WebSocket server with 4 MiB texts while the page is busy: what
// waits for the page in the host stays within its budget because the server stops reading
// from its clients (TCP then holds them back), every text reaches the page once and in order,
// and a reload drops what waited for the old page at once.
import { setTimeout as sleep } from "node:timers/promises";
import { afterAll, beforeAll, expect, it } from "vitest";
import WebSocket from "ws";
import { freePort, startApp, type RunningApp } from "../lib/app";
import { listening } from "../lib/listening";
import { busyPageScript } from "../lib/page";
import { anonMiB, appPid, peakAnonMiBDuring } from "../lib/processMemory";
import { loadRpcClient, untilReloaded } from "../lib/rpc_client";
import { until } from "../lib/until";

const clients = 4;
const textBytes = 4 * 1024 * 1024;
const hostAllowanceMiB = 512;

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
 * A "websocket.server" subscription whose page keeps no text, only each sender's count, and
 * notes any text that is not the next one of its sender or not whole.
 */
async function serveInPage(): Promise<number> {
  const port = await freePort();
  await app.session.evaluate(
    `(port, textBytes) => {
      const flood = (window.__flood = { counts: {}, faults: [] });
      window.__stopFlood = window.__rpc.rpcClient.addSubscription(["websocket.server", port], {
        onData: ([, message]) => {
          if (typeof message !== "object") return;
          const text = message.Text;
          const [sender, seq] = text.slice(0, 32).split(":");
          const expected = flood.counts[sender] ?? 0;
          if ((Number(seq) !== expected || text.length !== textBytes) && flood.faults.length < 10)
            flood.faults.push(sender + ": text " + seq + " (" + text.length + " bytes) where " + expected + " was due");
          flood.counts[sender] = expected + 1;
        },
      });
    }`,
    port,
    textBytes,
  );
  await until(() => listening(port), Boolean, "the server to listen");
  return port;
}

interface Sender {
  /** Stops after the text being written; answers how many texts were written to the socket. */
  stop(): Promise<number>;
}

/** Sends texts "sender:seq:" + padding, each once the one before has been written to the socket. */
async function startSender(port: number, sender: number): Promise<Sender> {
  const ws = new WebSocket(`ws://127.0.0.1:${port}/`);
  ws.on("error", () => undefined); // a server that stops drops its clients
  await new Promise((ok, fail) => ws.once("open", ok).once("error", fail));
  const padding = "x".repeat(textBytes);
  let written = 0;
  let stopping = false;
  let finished: (count: number) => void = () => undefined;
  const done = new Promise<number>((ok) => (finished = ok));
  const next = () => {
    if (stopping || ws.readyState !== WebSocket.OPEN) return finished(written);
    const head = `${sender}:${written}:`;
    ws.send(head + padding.slice(head.length), (error) => {
      if (error) return finished(written);
      written++;
      next();
    });
  };
  next();
  return {
    stop: async () => {
      stopping = true;
      const count = await done;
      ws.close();
      return count;
    },
  };
}

const pageCounts = () => app.session.execute<{ counts: Record<string, number>; faults: string[] }>("return window.__flood;");

it("holds a flood of large texts for a busy page to a bounded host and delivers each text once, in order", async () => {
  const port = await serveInPage();
  const { result, peak } = await peakAnonMiBDuring(pid, async () => {
    const senders = await Promise.all(Array.from({ length: clients }, (_, k) => startSender(port, k)));
    // WebDriver answers once the page is free again.
    const busy = busyFor(20_000);
    await sleep(30_000);
    await busy;
    const written = await Promise.all(senders.map((s) => s.stop()));
    const expected = Object.fromEntries(written.map((count, k) => [String(k), count]));
    const seen = await until(
      pageCounts,
      (f) => f.faults.length > 0 || JSON.stringify(f.counts) === JSON.stringify(expected),
      "every text in the page",
      60_000,
      250,
    );
    return { written, seen };
  });
  const total = result.written.reduce((a, b) => a + b, 0);
  console.log(
    `flood: ${total} texts of 4 MiB from ${clients} clients (${result.written.join(", ")}); ` +
      `host anonymous memory idle ${idleMiB.toFixed(0)} MiB, peak ${peak.toFixed(0)} MiB`,
  );
  expect(result.seen.faults).toEqual([]);
  expect(total).toBeGreaterThan(clients);
  expect(peak).toBeLessThan(idleMiB + hostAllowanceMiB);

  // The application is alive: the page answers and the server still talks to a new client.
  expect(await app.session.execute("return 1 + 1")).toBe(2);
  const late = await startSender(port, 9);
  expect(await late.stop()).toBe(1);
  await until(pageCounts, (f) => f.counts["9"] === 1, "the late client's text");
  await app.session.execute("window.__stopFlood(); return true;");
}, 180_000);

it("drops the texts waiting for a page that reloads, so that the next page loads at once and the host shrinks", async () => {
  const port = await serveInPage();
  const senders = await Promise.all(Array.from({ length: clients }, (_, k) => startSender(port, k)));
  const { peak } = await peakAnonMiBDuring(pid, async () => {
    await busyFor(3_000, "location.reload();");
    // The default wait: the new page is not held up behind what waited for the old one.
    await untilReloaded(app);
  });
  // The reload stopped the server, which dropped its clients.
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
