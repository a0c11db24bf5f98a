// Another local user opens more idle connections to one of the app's WebSocket server ports
// than the app may have descriptors; the app's own files and requests must still work.
import { mkdtempSync, readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { connect, type AddressInfo, type Socket } from "node:net";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { freePort, startApp, type RunningApp } from "../lib/app";
import { appPid, openFileLimits } from "../lib/app_process";
import { loadNativeFetch } from "../lib/native_fetch_page";
import { moduleCall } from "../lib/page";
import { loadRpcClient } from "../lib/rpc_client";
import { until } from "../lib/until";

let web: Server;
let webBase: string;

beforeAll(async () => {
  web = createServer((_request, response) => response.end("answered"));
  await new Promise<void>((ok) => web.listen(0, "127.0.0.1", ok));
  webBase = `http://127.0.0.1:${(web.address() as AddressInfo).port}`;
});

afterAll(async () => {
  await new Promise((ok) => web?.close(ok));
});

const accepts = (port: number) =>
  new Promise<boolean>((ok) => {
    const socket = connect({ host: "127.0.0.1", port });
    socket.once("connect", () => ok(true)).once("error", () => ok(false));
    socket.once("connect", () => socket.destroy());
  });

function openIdle(port: number, count: number): Promise<Socket[]> {
  return Promise.all(
    Array.from(
      { length: count },
      () =>
        new Promise<Socket>((ok) => {
          const socket = connect({ host: "127.0.0.1", port });
          socket.on("error", () => undefined); // the app may close it
          socket.once("connect", () => ok(socket));
          socket.once("close", () => ok(socket));
        }),
    ),
  );
}

describe.each([
  { soft: 1024, hard: 1024 },
  { soft: 512, hard: 4096 },
])("1,100 idle connections, open files limited to $soft:$hard", (limits) => {
  let app: RunningApp;

  beforeAll(async () => {
    app = await startApp({ openFiles: limits });
    await loadRpcClient(app);
    await loadNativeFetch(app);
  });

  afterAll(async () => {
    await app?.dispose();
  });

  it("starts with the soft limit raised to the hard one, and saves, lists and fetches meanwhile", async () => {
    expect(openFileLimits(appPid(app))).toEqual({ soft: limits.hard, hard: limits.hard });

    const port = await freePort();
    await app.session.evaluate(
      `(port) => { window.__items = []; window.__rpc.rpcClient.addSubscription(["websocket.server", port], { onData: (i) => window.__items.push(i) }); }`,
      port,
    );
    await until(() => accepts(port), Boolean, "the server");
    const idle = await openIdle(port, 1100);
    try {
      await new Promise((r) => setTimeout(r, 1000));
      const folder = mkdtempSync(join(app.folders.root, "saves-"));
      const project = join(folder, "project.json");
      await app.session.evaluate(moduleCall, "Fs", {
        cmd: "writeFile",
        path: project,
        contents: Array.from(Buffer.from('{"name":"saved"}')),
        options: {},
      });
      expect(readFileSync(project, "utf8")).toBe('{"name":"saved"}');
      expect(await app.session.evaluate("(dir) => window.__rpc.rpcClient.query(['fs.list', dir])", folder)).toEqual([
        { File: "project.json" },
      ]);
      expect(await app.session.evaluate("async (url) => (await window.__nativeFetch(url)).text()", webBase)).toBe("answered");

      // A real client still gets in.
      const client = new WebSocket(`ws://127.0.0.1:${port}/`);
      await new Promise((ok, fail) => client.once("open", ok).once("error", fail));
      await until(
        () => app.session.execute<unknown[]>("return window.__items"),
        (items) => items.length > 0,
        "the client's item",
      );
      client.close();
    } finally {
      for (const socket of idle) socket.destroy();
    }
  });
});
