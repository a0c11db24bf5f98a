// nativeFetch in the real application: the page's request goes through the host's HTTP
// commands to a local server and comes back as an ordinary Response.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";
import { loadNativeFetch } from "../lib/native_fetch_page";

let app: RunningApp;
let server: Server;
let base: string;

function route(request: IncomingMessage, response: ServerResponse, body: Buffer): void {
  const path = request.url ?? "/";
  if (path === "/echo") {
    response.setHeader("content-type", "application/json");
    response.setHeader("x-dup", ["one", "two"]);
    response.end(JSON.stringify({ method: request.method, headers: request.headers, body: body.toString("latin1") }));
  } else if (path === "/redirect") {
    response.writeHead(302, { location: "/final" }).end();
  } else if (path === "/final") {
    response.end("final");
  } else if (path === "/no-content") {
    response.writeHead(204).end();
  } else if (path.startsWith("/odd/")) {
    // A status outside 200-599 and a header whose bytes are the UTF-8 of "€" (written as
    // latin1 so that Node sends those bytes unchanged).
    response.writeHead(Number(path.slice("/odd/".length)), {
      "x-euro": Buffer.from("€").toString("latin1"),
      "access-control-allow-origin": "*",
      "access-control-expose-headers": "x-euro",
    });
    response.end("odd");
  } else if (path.startsWith("/bytes/")) {
    const size = Number(path.slice("/bytes/".length));
    response.end(Buffer.from(Array.from({ length: size }, (_, i) => i % 251)));
  } else {
    response.writeHead(404).end("not found");
  }
}

beforeAll(async () => {
  server = createServer((request, response) => {
    const chunks: Buffer[] = [];
    request.on("data", (c: Buffer) => chunks.push(c));
    request.on("end", () => route(request, response, Buffer.concat(chunks)));
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  app = await startApp();
  await loadNativeFetch(app);
});

afterAll(async () => {
  await app?.dispose();
  await new Promise((ok) => server?.close(ok));
});

const inPage = <T>(fn: string, ...args: unknown[]) => app.session.evaluate<T>(fn, ...args);

describe("nativeFetch in the application", () => {
  it("sends a text body with the text content type and the host's header rules", async () => {
    const seen = await inPage<{ method: string; headers: Record<string, string>; body: string; dup: string }>(
      `async (url) => {
        const response = await window.__nativeFetch(url, { method: "POST", body: "hello" });
        return { ...(await response.json()), dup: response.headers.get("x-dup") };
      }`,
      `${base}/echo`,
    );
    expect(seen.method).toBe("POST");
    expect(seen.body).toBe("hello");
    expect(seen.headers["content-type"]).toBe("text/plain;charset=UTF-8");
    expect(seen.headers["user-agent"]).toBe("kalio");
    expect(seen.dup).toBe("one, two");
  });

  it("sends connectTimeout and maxRedirections and clears them from the caller's init", async () => {
    const out = await inPage<{ status: number; url: string; timeout: unknown; redirections: unknown }>(
      `async (url) => {
        const init = { connectTimeout: 5000, maxRedirections: 0 };
        const response = await window.__nativeFetch(url, init);
        return { status: response.status, url: response.url, timeout: init.connectTimeout ?? "undefined",
                 redirections: init.maxRedirections ?? "undefined" };
      }`,
      `${base}/redirect`,
    );
    // maxRedirections 0 reached the host: the redirect came back unfollowed.
    expect(out.status).toBe(302);
    expect(out.url).toBe(`${base}/redirect`);
    expect(out.timeout).toBe("undefined");
    expect(out.redirections).toBe("undefined");
  });

  it("answers the final URL after redirects", async () => {
    const out = await inPage<{ status: number; url: string; text: string }>(
      `async (url) => { const r = await window.__nativeFetch(url); return { status: r.status, url: r.url, text: await r.text() }; }`,
      `${base}/redirect`,
    );
    expect(out).toEqual({ status: 200, url: `${base}/final`, text: "final" });
  });

  it("answers 204 with a null body", async () => {
    const out = await inPage<{ status: number; body: boolean }>(
      `async (url) => { const r = await window.__nativeFetch(url, { method: "DELETE" }); return { status: r.status, body: r.body !== null }; }`,
      `${base}/no-content`,
    );
    expect(out).toEqual({ status: 204, body: false });
  });

  it("answers a status outside 200-599 and header bytes above Latin-1 as the page's own fetch sees them", async () => {
    const out = await inPage<{ status: number; ok: boolean; text: string; euro: string; pageEuro: string }>(
      `async (base) => {
        const r = await window.__nativeFetch(base + "/odd/999");
        const page = await fetch(base + "/odd/200");
        return { status: r.status, ok: r.ok, text: await r.text(), euro: r.headers.get("x-euro"),
                 pageEuro: page.headers.get("x-euro") };
      }`,
      base,
    );
    expect(out).toMatchObject({ status: 999, ok: false, text: "odd" });
    expect(Array.from(out.euro, (c) => c.charCodeAt(0))).toEqual([0xe2, 0x82, 0xac]);
    expect(out.euro).toBe(out.pageEuro);
  });

  it("carries a binary body of 1 MB unchanged", async () => {
    const out = await inPage<{ length: number; bad: number }>(
      `async (url) => {
        const bytes = new Uint8Array(await (await window.__nativeFetch(url)).arrayBuffer());
        let bad = 0;
        for (let i = 0; i < bytes.length; i++) if (bytes[i] !== i % 251) bad++;
        return { length: bytes.length, bad };
      }`,
      `${base}/bytes/1048576`,
    );
    expect(out).toEqual({ length: 1048576, bad: 0 });
  });

  it("carries a large body, which arrives in parts, whole and in order", async () => {
    const out = await inPage<{ length: number; bad: number }>(
      `async (url) => {
        const bytes = new Uint8Array(await (await window.__nativeFetch(url)).arrayBuffer());
        let bad = 0;
        for (let i = 0; i < bytes.length; i++) if (bytes[i] !== i % 251) bad++;
        return { length: bytes.length, bad };
      }`,
      `${base}/bytes/3145733`,
    );
    expect(out).toEqual({ length: 3145733, bad: 0 });
  });

  it("rejects with the host's error texts", async () => {
    const out = await inPage<{ scheme: unknown; refused: unknown }>(
      `async (url) => {
        const reason = (p) => p.then(() => "resolved", (e) => String(e));
        return { scheme: await reason(window.__nativeFetch("ftp://127.0.0.1/file")),
                 refused: await reason(window.__nativeFetch(url)) };
      }`,
      "http://127.0.0.1:9/",
    );
    expect(out.scheme).toBe("scheme ftp not supported");
    expect(String(out.refused)).toMatch(/^error sending request for url \(http:\/\/127\.0\.0\.1:9\/\): /);
  });
});
