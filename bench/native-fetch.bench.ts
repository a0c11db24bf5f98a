// nativeFetch (page -> host's HTTP commands -> libcurl -> bytes back to the page) against
// the page's own fetch of the same URL from the same local server. Both run in the same
// page, interleaved; the medians are compared.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, it } from "vitest";
import { startApp, type RunningApp } from "../e2e/lib/app";
import { loadNativeFetch } from "../e2e/lib/native_fetch_page";
import { median } from "./stats";

let app: RunningApp;
let server: Server;
let base: string;
const large = Buffer.alloc(10 * 1024 * 1024, 7);
const huge = Buffer.alloc(64 * 1024 * 1024, 9);

beforeAll(async () => {
  server = createServer((request, response) => {
    // The page's own fetch comes from the app's origin and needs CORS.
    response.setHeader("access-control-allow-origin", "*");
    response.end(request.url === "/large" ? large : request.url === "/huge" ? huge : "ok");
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  // 2,200 sequential requests in one script run, or a 10 MB body on a busy machine.
  app = await startApp({ scriptLimitMs: 300_000 });
  await loadNativeFetch(app);
});
afterAll(async () => {
  await app?.dispose();
  await new Promise((ok) => server?.close(ok));
});

/**
 * Downloads `path` through nativeFetch and the page's fetch alternately, after one warm-up each,
 * and gives each one's times in ms. One evaluation per download: a round of both can outlast the
 * driver's script timeout.
 */
async function alternateDownloads(path: string, bytes: number, rounds: number): Promise<{ native: number[]; page: number[] }> {
  const time = (which: "native" | "page") =>
    app.session.evaluate<number>(
      `async (url, which, bytes) => {
        const f = which === "native" ? window.__nativeFetch : fetch;
        const t = performance.now();
        const b = await (await f(url)).arrayBuffer();
        if (b.byteLength !== bytes) throw new Error("short body " + b.byteLength);
        return performance.now() - t;
      }`,
      `${base}/${path}`,
      which,
      bytes,
    );
  await time("native");
  await time("page");
  const native: number[] = [];
  const page: number[] = [];
  for (let i = 0; i < rounds; i++) {
    native.push(await time("native"));
    page.push(await time("page"));
  }
  return { native, page };
}

it("10 MB body: nativeFetch against the page's fetch", async () => {
  const rounds = 11;
  const { native, page } = await alternateDownloads("large", 10 * 1024 * 1024, rounds);
  const nativeMedian = median(native);
  const pageMedian = median(page);
  console.log(
    `10 MB body: nativeFetch median ${nativeMedian.toFixed(1)} ms; page fetch median ${pageMedian.toFixed(1)} ms; ` +
      `ratio ${(nativeMedian / pageMedian).toFixed(2)} (goal at most 3; ${rounds} rounds)`,
  );
});

it("1,000 sequential small requests: nativeFetch against the page's fetch", async () => {
  const blocks = 10;
  const perBlock = 100;
  const out = await app.session.evaluate<{ native: number[]; page: number[] }>(
    `async (url, blocks, perBlock) => {
      const native = [], page = [];
      const run = async (f) => { const t = performance.now();
        for (let i = 0; i < perBlock; i++) await (await f(url)).text();
        return (performance.now() - t) / perBlock; };
      await run(window.__nativeFetch); await run(fetch);
      for (let b = 0; b < blocks; b++) { native.push(await run(window.__nativeFetch)); page.push(await run(fetch)); }
      return { native, page };
    }`,
    `${base}/small`,
    blocks,
    perBlock,
  );
  const native = median(out.native);
  const page = median(out.page);
  console.log(
    `small requests: nativeFetch median ${(native * 1000).toFixed(0)} µs per request; page fetch median ` +
      `${(page * 1000).toFixed(0)} µs; ratio ${(native / page).toFixed(2)} ` +
      `(goal at most 3; ${blocks} blocks of ${perBlock} sequential requests each, ${blocks * perBlock} per side)`,
  );
});

it("64 MiB body: nativeFetch against the page's fetch", async () => {
  const rounds = Number(process.env.BENCH_ROUNDS ?? 5);
  const { native, page } = await alternateDownloads("huge", 64 * 1024 * 1024, rounds);
  const ratios = native.map((n, i) => n / page[i]!);
  const summary = (values: number[], digits = 0) =>
    `min ${Math.min(...values).toFixed(digits)} / median ${median(values).toFixed(digits)} / max ${Math.max(...values).toFixed(digits)}`;
  console.log(
    `64 MiB body: nativeFetch ${summary(native)} ms; page fetch ${summary(page)} ms; ` +
      `ratio of medians ${(median(native) / median(page)).toFixed(2)}, per round ${summary(ratios, 2)} (goal at most 2; ${rounds} rounds)`,
  );
});
