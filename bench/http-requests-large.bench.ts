// "HTTP Requests" GET of a 200 MiB text body in the running app (a graph started by a key the
// page hears, timed by its own prints) against the page's own fetch of the same body read as
// text, from the same local server, rounds alternating. nativeFetch read as text in the same
// page shows how much of the node's time is the host's fetch.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, it } from "vitest";
import { startApp, type RunningApp } from "../e2e/lib/app";
import { loadNativeFetch } from "../e2e/lib/native_fetch_page";
import { printedTexts, printOutputOpen, projectText, startWithProject } from "../e2e/lib/storedProject";
import { until } from "../e2e/lib/until";
import { median } from "./stats";

const mib = 1024 * 1024;
const size = Number(process.env.BENCH_MIB ?? 200) * mib;
const body = Buffer.alloc(size, "a");

let app: RunningApp;
let server: Server;
let url: string;

/** Q pressed: print the time, GET the body, print the time. */
function getGraph(name: string): string {
  return projectText(
    name,
    [
      { id: 1, package: "Keyboard Inputs", schema: "Q Key" },
      { id: 2, package: "Utils", schema: "Date Now (ms)" },
      { id: 3, package: "Utils", schema: "Int to String", defaultValues: { int: 0 } },
      { id: 4, package: "Utils", schema: "Print", defaultValues: { input: "" } },
      { id: 5, package: "HTTP Requests", schema: "GET", defaultValues: { url } },
      { id: 6, package: "Utils", schema: "Date Now (ms)" },
      { id: 7, package: "Utils", schema: "Int to String", defaultValues: { int: 0 } },
      { id: 8, package: "Utils", schema: "Print", defaultValues: { input: "" } },
    ],
    [
      [1, "pressed", 4, "exec"],
      [2, "time", 3, "int"],
      [3, "string", 4, "input"],
      [4, "exec", 5, "exec"],
      [5, "exec", 8, "exec"],
      [6, "time", 7, "int"],
      [7, "string", 8, "input"],
    ],
  );
}

beforeAll(async () => {
  server = createServer((_request, response) => {
    // The page's own fetch comes from the app's origin and needs CORS.
    response.setHeader("access-control-allow-origin", "*");
    response.setHeader("content-type", "text/plain; charset=utf-8");
    response.end(body);
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  url = `http://127.0.0.1:${(server.address() as AddressInfo).port}/body`;
  app = await startApp({ scriptLimitMs: 300_000 });
  const name = "Large GET";
  await startWithProject(app, name, getGraph(name), printOutputOpen);
  await loadNativeFetch(app);
});
afterAll(async () => {
  await app?.dispose();
  await new Promise((ok) => server?.close(ok));
});

let graphRuns = 0;
async function nodeRound(): Promise<number> {
  graphRuns++;
  await app.session.execute(
    `for (const type of ["keydown", "keyup"]) window.dispatchEvent(new KeyboardEvent(type, { key: "q", code: "KeyQ" }));`,
  );
  const printed = await until(
    () => printedTexts(app),
    (texts) => texts.length >= 2 * graphRuns,
    "the print after the GET",
    300_000,
  );
  return Number(printed[0]) - Number(printed[1]);
}

const pageRound = (which: "page" | "native") =>
  app.session.evaluate<number>(
    `async (url, which, size) => {
      const f = which === "native" ? window.__nativeFetch : fetch;
      const start = performance.now();
      const text = await (await f(url)).text();
      if (text.length !== size) throw new Error("short body " + text.length);
      return performance.now() - start;
    }`,
    url,
    which,
    size,
  );

it(`${size / mib} MiB GET: the HTTP Requests node against the page's own fetch`, async () => {
  const rounds = Number(process.env.BENCH_ROUNDS ?? 3);
  const kinds = { node: nodeRound, page: () => pageRound("page"), native: () => pageRound("native") };
  const times: Record<keyof typeof kinds, number[]> = { node: [], page: [], native: [] };
  for (let round = 0; round < rounds; round++) {
    for (const [kind, read] of Object.entries(kinds) as [keyof typeof kinds, () => Promise<number>][]) times[kind].push(await read());
  }
  const summary = (values: number[]) =>
    `min ${Math.min(...values).toFixed(0)} / median ${median(values).toFixed(0)} / max ${Math.max(...values).toFixed(0)}`;
  const ratios = times.node.map((n, i) => n / times.page[i]!);
  console.log(
    `${size / mib} MiB GET: HTTP Requests node ${summary(times.node)} ms; page fetch text() ${summary(times.page)} ms; ` +
      `nativeFetch text() ${summary(times.native)} ms; ratio node / page of medians ${(median(times.node) / median(times.page)).toFixed(2)}, ` +
      `per round min ${Math.min(...ratios).toFixed(2)} / max ${Math.max(...ratios).toFixed(2)} (goal at most 2; ${rounds} rounds)`,
  );
});
