// 2,000 requests at once from the page through the host, with the app's open files limited
// to the usual desktop 1024 (soft and hard, so the app cannot raise it): every one completes.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";
import { appPid, openFileLimits } from "../lib/app_process";
import { loadNativeFetch } from "../lib/native_fetch_page";

let app: RunningApp;
let server: Server;
let base: string;

beforeAll(async () => {
  server = createServer((request, response) => response.end(`answer ${request.url ?? ""}`));
  // Room in the accept queue for every request at once.
  await new Promise<void>((ok) => server.listen({ port: 0, host: "127.0.0.1", backlog: 4096 }, ok));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  app = await startApp({ openFiles: { soft: 1024, hard: 1024 }, scriptLimitMs: 110_000 });
  await loadNativeFetch(app);
});

afterAll(async () => {
  await app?.dispose();
  await new Promise((ok) => server?.close(ok));
});

it("completes 2,000 concurrent exchanges under a descriptor limit of 1024", async () => {
  expect(openFileLimits(appPid(app))).toEqual({ soft: 1024, hard: 1024 });
  const out = await app.session.evaluate<{ answered: number; failures: string[] }>(
    `async (base, count) => {
      const one = async (i) => {
        const text = await (await window.__nativeFetch(base + "/" + i)).text();
        if (text !== "answer /" + i) throw new Error("wrong answer: " + text);
      };
      const results = await Promise.allSettled(Array.from({ length: count }, (_, i) => one(i)));
      const failures = results.filter((r) => r.status === "rejected").map((r) => String(r.reason));
      return { answered: count - failures.length, failures: failures.slice(0, 5) };
    }`,
    base,
    2000,
  );
  expect(out).toEqual({ answered: 2000, failures: [] });
});
