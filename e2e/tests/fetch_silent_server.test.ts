// An "HTTP Requests" graph sends more GETs than the host may run at once to a server that
// accepts and never answers: they keep waiting, but hold back no request to anyone else, and a
// reload of the page ends them (their connections close, and those still waiting for their
// turn never connect). The app's open files are limited to the usual desktop 1024, which caps
// the host's connections at 256.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";
import { loadNativeFetch } from "../lib/native_fetch_page";
import {
  printedTexts,
  printOutputOpen,
  projectText,
  reloadOverStorage,
  startWithProject,
  type Link,
  type NodeSpec,
} from "../lib/storedProject";
import { until } from "../lib/until";
import { startSilentTcpPeer, type SilentTcpPeer } from "../standins/silentPeers";

const silentRequests = 300;

let app: RunningApp;
let silent: SilentTcpPeer;
let good: Server;
let goodBase: string;

beforeAll(async () => {
  silent = await startSilentTcpPeer();
  good = createServer((request, response) => response.end(`good ${request.url ?? ""}`));
  await new Promise<void>((ok) => good.listen(0, "127.0.0.1", ok));
  goodBase = `http://127.0.0.1:${(good.address() as AddressInfo).port}`;
  app = await startApp({ openFiles: { soft: 1024, hard: 1024 } });
});

afterAll(async () => {
  await app?.dispose();
  await silent?.close();
  await new Promise((ok) => good?.close(ok));
});

/**
 * At start, a loop emits a custom event `silentRequests` times; each event runs its own GET of
 * the silent server. After the loop, one GET of the good server prints its answer.
 */
function pollingProject(silentUrl: string): string {
  const nodes: NodeSpec[] = [
    { id: 1, package: "Utils", schema: "Kestrolune Started" },
    { id: 2, package: "Logic", schema: "For Loop", defaultValues: { numberOfLoops: silentRequests } },
    { id: 3, package: "Utils", schema: "Break Scope" },
    { id: 4, package: "Custom Events", schema: "Emit Custom Event", properties: { event: "0" } },
    { id: 5, package: "Custom Events", schema: "Custom Event", properties: { event: "0" } },
    { id: 6, package: "HTTP Requests", schema: "GET", defaultValues: { url: silentUrl } },
    { id: 7, package: "HTTP Requests", schema: "GET", defaultValues: { url: `${goodBase}/from-graph` } },
    { id: 8, package: "Utils", schema: "Print" },
  ];
  const links: Link[] = [
    [1, "exec", 2, "exec"],
    [2, "body", 3, ""],
    [3, "", 4, "execIn"],
    [5, "", 6, "exec"],
    [2, "completed", 7, "exec"],
    [7, "exec", 8, "exec"],
    [7, "response", 8, "input"],
  ];
  const project = JSON.parse(projectText("Silent", nodes, links)) as Record<string, unknown>;
  project.customEventIdCounter = 1;
  project.customEvents = [{ id: 0, name: "Poll", fields: [], fieldIdCounter: 0 }];
  return JSON.stringify(project);
}

it("requests to a silent server hold back no one else and end with the page", async () => {
  const silentUrl = silent.url.replace(/^ws:/, "http:") + "/never";
  await startWithProject(app, "Silent", pollingProject(silentUrl), printOutputOpen);
  // "Kestrolune Started" fires five seconds after the page has started.
  expect(
    await until(
      () => printedTexts(app),
      (t) => t.length > 0,
      "the good server's answer to the graph",
      20_000,
    ),
  ).toEqual(["good /from-graph"]);
  // Every silent GET has been started by now; only an origin's share of connections is open.
  await until(
    () => silent.open(),
    (open) => open === 6,
    "the silent server's connections",
  );

  await loadNativeFetch(app);
  const latencies = await app.session.evaluate<number[]>(
    `async (base) => {
      const out = [];
      for (let i = 0; i < 20; i++) {
        const started = performance.now();
        const text = await (await window.__nativeFetch(base + "/" + i)).text();
        if (text !== "good /" + i) throw new Error("wrong answer: " + text);
        out.push(Math.round(performance.now() - started));
      }
      return out;
    }`,
    goodBase,
  );
  console.log(`good requests while ${silentRequests} wait for a silent server: ${latencies.join(", ")} ms`);
  expect(Math.max(...latencies)).toBeLessThan(2000);
  expect({ accepted: silent.accepted(), open: silent.open() }).toEqual({ accepted: 6, open: 6 });

  // A new page without the project: what the old page started ends, the waiting ones included.
  await reloadOverStorage(app, {});
  await until(
    () => silent.open(),
    (open) => open === 0,
    "the silent connections to close",
    5_000,
  );
  expect(silent.accepted()).toBe(6);
  // A request of the new page: the old page's waiting ones would have connected before it, as
  // the old connections closed, so once it is in, none of them did.
  await loadNativeFetch(app);
  await app.session.execute(`window.__nativeFetch(${JSON.stringify(silentUrl)}).catch(() => undefined); return true;`);
  await until(
    () => silent.accepted(),
    (accepted) => accepted > 6,
    "the new page's request to connect",
  );
  expect({ accepted: silent.accepted(), open: silent.open() }).toEqual({ accepted: 7, open: 1 });
});
