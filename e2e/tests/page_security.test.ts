import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createServer, type Server } from "node:http";
import { rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { WebSocketServer } from "ws";
import { appBinary, startApp, type RunningApp } from "../lib/app";

let app: RunningApp;
let http: Server;
let httpPort = 0;
let wss: WebSocketServer;
const besideBinary = join(dirname(appBinary), "beside-binary.txt");
const inWorkingDir = join(process.cwd(), "in-working-dir.txt");

beforeAll(async () => {
  writeFileSync(besideBinary, "read from disk");
  writeFileSync(inWorkingDir, "read from disk");
  http = createServer((_req, res) => {
    res.writeHead(200, { "access-control-allow-origin": "*", "content-type": "text/plain" });
    res.end("from a local server");
  });
  await new Promise<void>((ok) => http.listen(0, "127.0.0.1", ok));
  httpPort = (http.address() as { port: number }).port;
  wss = new WebSocketServer({ host: "127.0.0.1", port: 0 });
  wss.on("connection", (socket) => socket.send("hello page"));
  await new Promise<void>((ok) => wss.once("listening", ok));
  app = await startApp();
});

afterAll(async () => {
  await app?.dispose();
  rmSync(besideBinary, { force: true });
  rmSync(inWorkingDir, { force: true });
  http?.close();
  wss?.close();
});

describe("asset table", () => {
  it("answers 404 for paths it does not hold, never reading the disk", async () => {
    const results = await app.session.evaluate<Array<[string, number | string]>>(
      `async (paths) => Promise.all(paths.map(async (p) => {
        try { const r = await fetch(p); return [p, r.status, await r.text()]; } catch (e) { return [p, 'failed: ' + e.message]; }
      }))`,
      ["/beside-binary.txt", "/in-working-dir.txt", "/../beside-binary.txt", "/index.html", "/nope.js"],
    );
    const byPath = Object.fromEntries(results.map(([p, ...rest]) => [p, rest]));
    expect(byPath["/index.html"][0]).toBe(200);
    for (const p of ["/beside-binary.txt", "/in-working-dir.txt", "/../beside-binary.txt", "/nope.js"]) {
      expect(byPath[p][0] === 404 || String(byPath[p][0]).startsWith("failed")).toBe(true);
      expect(JSON.stringify(byPath[p])).not.toContain("read from disk");
    }
  });
});

describe("content security policy", () => {
  it("blocks an inline script and eval", async () => {
    const out = await app.session.evaluate<{ inline: unknown; evalBlocked: boolean; violations: string[] }>(
      `async () => {
        const violations = [];
        document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
        const s = document.createElement('script');
        s.textContent = 'window.__inlineRan = true';
        document.body.appendChild(s);
        let evalBlocked = false;
        try { eval('1'); } catch { evalBlocked = true; }
        await new Promise((r) => setTimeout(r, 100));
        return { inline: window.__inlineRan ?? null, evalBlocked, violations };
      }`,
    );
    expect(out.inline).toBeNull();
    expect(out.evalBlocked).toBe(true);
    expect(out.violations.some((v) => v.startsWith("script-src"))).toBe(true);
  });

  it("lets the page connect over HTTP and WebSocket to any address", async () => {
    const wsPort = (wss.address() as { port: number }).port;
    const out = await app.session.evaluate<{ text: string; message: string; violations: string[] }>(
      `async (httpUrl, wsUrl) => {
        const violations = [];
        document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
        const text = await (await fetch(httpUrl)).text();
        const message = await new Promise((ok, fail) => {
          const ws = new WebSocket(wsUrl);
          ws.onmessage = (e) => { ok(e.data); ws.close(); };
          ws.onerror = () => fail(new Error('websocket failed'));
        });
        return { text, message, violations };
      }`,
      `http://127.0.0.1:${httpPort}/`,
      `ws://127.0.0.1:${wsPort}/`,
    );
    expect(out).toEqual({ text: "from a local server", message: "hello page", violations: [] });
  });
});

describe("navigation lock", () => {
  it("keeps the view on the app's own origin", async () => {
    // The app's scheme under another host is another origin, with storage of its own.
    const otherHosts = [
      "kestrolune://evil.example/index.html",
      "kestrolune://localhost.evil.example/index.html",
      "kestrolune://localhost:8080/index.html",
    ];
    for (const target of [`http://127.0.0.1:${httpPort}/`, "file:///etc/hostname", "about:blank", ...otherHosts]) {
      await app.session.execute("window.__stillHere = true; location.href = arguments[0];", target);
      await new Promise((r) => setTimeout(r, 300));
      expect(await app.session.url()).toBe("kestrolune://localhost/index.html");
      expect(await app.session.execute("return window.__stillHere === true")).toBe(true);
    }
  });

  it("loads no frame of another origin", async () => {
    const loaded = await app.session.evaluate<boolean>(
      `async (url) => {
        const f = document.createElement('iframe');
        f.src = url;
        document.body.appendChild(f);
        await new Promise((r) => setTimeout(r, 500));
        let href = null;
        try { href = f.contentWindow.location.href; } catch { href = 'cross-origin'; }
        f.remove();
        return href !== null && href !== 'about:blank' && href !== '';
      }`,
      `http://127.0.0.1:${httpPort}/`,
    );
    expect(loaded).toBe(false);
  });
});
