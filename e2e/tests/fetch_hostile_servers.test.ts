// The host's HTTP commands against servers that try to take more than they should: a
// redirect crafted to carry the page's credentials to another host, and bodies that never
// end, one or several read at once. A recording server plays every host, reached as the app's HTTP proxy (the hosts are
// under .test, which never resolves, so nothing can bypass it; WebDriver's own connections
// to the app stay direct).
import { createServer, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";
import { appPid, memoryMiB } from "../lib/app_process";
import { peakAnonMiBDuring } from "../lib/processMemory";

interface Seen {
  url: string;
  host: string;
  authorization?: string;
  cookie?: string;
}

let app: RunningApp;
let server: Server;
let seen: Seen[] = [];
let endlessBytes = 0;

function endless(response: ServerResponse): void {
  const chunk = Buffer.alloc(1 << 20, 120);
  response.writeHead(200, { "content-type": "application/octet-stream" });
  const pump = () => {
    while (!response.destroyed) {
      endlessBytes += chunk.length;
      if (!response.write(chunk)) return void response.once("drain", pump);
    }
  };
  pump();
}

beforeAll(async () => {
  server = createServer((request, response) => {
    // As a proxy, the server gets absolute URLs.
    const url = new URL(request.url ?? "/", "http://unset.test");
    seen.push({
      url: request.url ?? "",
      host: request.headers.host ?? "",
      authorization: request.headers.authorization,
      cookie: request.headers.cookie,
    });
    if (url.pathname === "/start") return void response.writeHead(302, { location: url.searchParams.get("to") ?? "/" }).end();
    if (url.pathname === "/endless") return endless(response);
    response.end("ok");
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  const proxy = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  const direct = "127.0.0.1,localhost";
  app = await startApp({ env: { http_proxy: proxy, HTTP_PROXY: proxy, no_proxy: direct, NO_PROXY: direct } });
});

afterAll(async () => {
  await app?.dispose();
  server?.closeAllConnections();
  await new Promise((ok) => server?.close(ok));
});

// The four HTTP commands as the page invokes them; a failure comes back as its text.
const invoke = <T>(command: string, args: Record<string, unknown>) =>
  app.session.evaluate<{ ok: T } | { error: string }>(
    `(command, args) => window.__KALIO_INVOKE__(command, args).then((ok) => ({ ok: ok instanceof Uint8Array ? ok.length : ok }), (error) => ({ error: String(error) }))`,
    command,
    args,
  );
const prepare = (url: string, headers: [string, string][] = []) =>
  invoke<number>("fetch", { method: "GET", url, headers, data: null, connectTimeout: null, maxRedirections: null });

describe("a redirect never carries credentials to another host", () => {
  it.each([
    "http://api.test:.evil.test/steal",
    "http://api.test:80.evil.test/steal",
    "http://api.test:%2eevil.test/steal",
    "http://api.test:108663/steal",
  ])("a Location whose port is not a port (%s) fails the redirect", async (location) => {
    seen = [];
    const start = `http://api.test/start?to=${encodeURIComponent(location)}`;
    const prepared = await prepare(start, [
      ["authorization", "Bearer secret"],
      ["cookie", "session=1"],
    ]);
    expect(prepared).toMatchObject({ ok: expect.any(Number) });
    const sent = await invoke("fetch_send", { rid: (prepared as { ok: number }).ok });
    expect(sent).toMatchObject({ error: expect.stringMatching(/^error following redirect for url \(/) });
    expect(seen.map((s) => s.url)).toEqual([start]);
  });

  it("a URL whose port is above 65535 is refused before anything is sent", async () => {
    seen = [];
    const prepared = await prepare("http://api.test:108663/");
    expect(prepared).toMatchObject({ error: expect.stringContaining("url") });
    expect(seen).toEqual([]);
  });
});

describe("a body that never ends", () => {
  it("is not read before the page asks, and the read stops at the ceiling", async () => {
    const pid = appPid(app);
    const warm = await prepare("http://warm.test/");
    await invoke("fetch_send", { rid: (warm as { ok: number }).ok });
    await invoke("fetch_read_body", { rid: (warm as { ok: number }).ok });
    const before = memoryMiB(pid).anon;

    endlessBytes = 0;
    const prepared = await prepare("http://endless.test/endless");
    const rid = (prepared as { ok: number }).ok;
    expect(await invoke("fetch_send", { rid })).toMatchObject({ ok: { status: 200 } });
    await new Promise((r) => setTimeout(r, 3000));
    // Only what socket buffers and a small prefetch hold has left the server.
    expect(endlessBytes).toBeLessThan(64 << 20);
    expect(memoryMiB(pid).anon - before).toBeLessThan(64);

    let peak = 0;
    const sampler = setInterval(() => (peak = Math.max(peak, memoryMiB(pid).anon - before)), 50);
    const read = await invoke("fetch_read_body", { rid }).finally(() => clearInterval(sampler));
    expect(read).toEqual({
      error: "request or response body error for url (http://endless.test/endless): the body is larger than 268435456 bytes",
    });
    // The 256 MiB ceiling, and the buffer's growth to it.
    expect(peak).toBeLessThan(640);
    expect(memoryMiB(pid).anon - before).toBeLessThan(64);
  });
});

describe("bodies that never end, read at once", () => {
  it("fail with the size text while the host holds no more than their shared budget", async () => {
    const pid = appPid(app);
    const before = memoryMiB(pid).anon;
    const urls = Array.from({ length: 8 }, (_, i) => `http://endless-${i}.test/endless`);
    const { result: errors, peak } = await peakAnonMiBDuring(pid, () =>
      app.session.evaluate<string[]>(
        `async (urls) => Promise.all(urls.map(async (url) => {
          const invoke = window.__KALIO_INVOKE__;
          const rid = await invoke("fetch", { method: "GET", url, headers: [], data: null, connectTimeout: null, maxRedirections: null });
          await invoke("fetch_send", { rid });
          return invoke("fetch_read_body", { rid }).then((bytes) => "read " + bytes.length + " bytes", String);
        }))`,
        urls,
      ),
    );
    console.log(`8 endless bodies read at once: host anonymous memory ${Math.round(before)} MiB before, peak ${Math.round(peak)} MiB`);
    // Each fails on its own limit or, most of them, on the budget they share.
    for (const [i, error] of errors.entries())
      expect(error).toMatch(
        new RegExp(
          `^request or response body error for url \\(${urls[i]!.replaceAll(".", "\\.")}\\): ` +
            "(the bodies being read at once would hold more than 1073741824 bytes|the body is larger than 268435456 bytes)$",
        ),
      );
    expect(errors.filter((e) => e.includes("the bodies being read at once")).length).toBeGreaterThan(0);
    expect(peak - before).toBeLessThan(1.2 * 1024);
    expect(memoryMiB(pid).anon - before).toBeLessThan(64);
  });
});
