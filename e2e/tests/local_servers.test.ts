// Local WebSocket servers and the OAuth sign-in listener in the real application, driven
// from the page's RPC client; a `ws` client and a fake default browser play the outside.
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createConnection, createServer, type AddressInfo, type Socket } from "node:net";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { freePort, freshFolders, startApp, type RunningApp } from "../lib/app";
import { appListeningPorts, listening } from "../lib/listening";
import { busyPageScript } from "../lib/page";
import { loadRpcClient, untilReloaded } from "../lib/rpc_client";
import { until } from "../lib/until";

let app: RunningApp;
let browserLog: string;

const items = (name: string) => app.session.execute<unknown[]>(`return window.__items[${JSON.stringify(name)}] ?? []`);

function subscribe(name: string, key: string, input: unknown): Promise<unknown> {
  return app.session.evaluate(
    `(name, key, input) => {
      window.__items ??= {};
      window.__stops ??= {};
      window.__items[name] = [];
      window.__stops[name] = window.__rpc.rpcClient.addSubscription([key, input], {
        onData: (item) => window.__items[name].push(item),
      });
    }`,
    name,
    key,
    input,
  );
}

// A default browser for web URLs, in the app's own XDG folders: it notes the URL it was
// given, reads the listener's port from the state and calls back with a token.
function installFakeBrowser(folders: { root: string; data: string; config: string }, token: string): void {
  browserLog = join(folders.root, "browser.log");
  const script = join(folders.root, "fake-browser.sh");
  writeFileSync(
    script,
    [
      "#!/bin/sh",
      `echo "$1" >> '${browserLog}'`,
      `port=$(printf '%s' "\${1##*state=}" | base64 -d | sed 's/.*"port":\\([0-9]*\\).*/\\1/')`,
      `curl -s "http://127.0.0.1:$port/?token=${encodeURIComponent(token)}" >> '${browserLog}'`,
      "",
    ].join("\n"),
  );
  chmodSync(script, 0o755);
  mkdirSync(join(folders.data, "applications"), { recursive: true });
  writeFileSync(
    join(folders.data, "applications", "kl-fake-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
  );
  writeFileSync(
    join(folders.config, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/https=kl-fake-browser.desktop\nx-scheme-handler/http=kl-fake-browser.desktop\n",
  );
}

const token = { provider: "example", accessToken: "t0k+/=" };

beforeAll(async () => {
  const folders = freshFolders();
  installFakeBrowser(folders, Buffer.from(JSON.stringify(token)).toString("base64"));
  app = await startApp({ folders, env: { XDG_DATA_DIRS: `${folders.data}:/usr/share` } });
  await loadRpcClient(app);
});

afterAll(async () => {
  await app?.dispose();
});

describe("local WebSocket server", () => {
  it("carries client events to the page and the page's texts to the clients", async () => {
    const port = await freePort();
    await subscribe("ws", "websocket.server", port);
    await until(() => listening(port), Boolean, "the server to listen");
    // The app's own listening sockets, which the checks for a stopped server read, show it too.
    expect(appListeningPorts(app.driverPid).has(port)).toBe(true);

    const client = new WebSocket(`ws://127.0.0.1:${port}/`);
    const received: string[] = [];
    client.on("message", (data) => received.push(String(data)));
    await new Promise((ok, fail) => client.once("open", ok).once("error", fail));
    client.send("hello");
    await until(
      () => items("ws"),
      (i) => i.length >= 2,
      "two items",
    );
    expect(await items("ws")).toEqual([
      [0, "Connected"],
      [0, { Text: "hello" }],
    ]);

    await app.session.evaluate(`(port) => window.__rpc.rpcClient.mutation(["websocket.send", { port, data: "to all" }])`, port);
    await app.session.evaluate(`(port) => window.__rpc.rpcClient.mutation(["websocket.send", [port, 0, "to zero"]])`, port);
    await until(
      async () => received,
      (r) => r.length >= 2,
      "the page's texts",
    );
    expect(received).toEqual(["to all", "to zero"]);

    const closed = new Promise((ok) => client.once("close", ok));
    await app.session.execute("window.__stops.ws(); return true;");
    await closed;
    await until(
      () => appListeningPorts(app.driverPid).has(port),
      (up) => !up,
      "the port to be released",
    );
    expect(await items("ws")).toHaveLength(2);
  });

  it("keeps every text in order for a busy page, and a reload while texts wait does not hold up the next page", async () => {
    const busyFor = (ms: number, then = "") => app.session.execute(busyPageScript(ms, then));
    const port = await freePort();
    await subscribe("busy", "websocket.server", port);
    await until(() => listening(port), Boolean, "the server to listen");
    const client = new WebSocket(`ws://127.0.0.1:${port}/`);
    await new Promise((ok, fail) => client.once("open", ok).once("error", fail));

    // What the host receives while the page is busy waits for the page.
    await busyFor(1000);
    const texts = Array.from({ length: 2000 }, (_, i) => `t${i}`);
    for (const text of texts) client.send(text);
    const got = await until(
      () => items("busy"),
      (i) => i.length >= 1 + texts.length,
      "every text",
    );
    expect(got).toEqual([[0, "Connected"], ...texts.map((Text) => [0, { Text }])]);

    // Texts keep coming while the page is busy and then reloads.
    const sending = setInterval(() => client.readyState === WebSocket.OPEN && client.send("more"), 1);
    await busyFor(1000, "location.reload();");
    await untilReloaded(app);
    clearInterval(sending);
    client.close();

    // The new page's deliveries do not wait for the old page's.
    await loadRpcClient(app);
    const next = await freePort();
    await subscribe("after", "websocket.server", next);
    await until(() => listening(next), Boolean, "the next server to listen");
    const second = new WebSocket(`ws://127.0.0.1:${next}/`);
    await new Promise((ok, fail) => second.once("open", ok).once("error", fail));
    second.send("hello");
    expect(
      await until(
        () => items("after"),
        (i) => i.length >= 2,
        "the new page's items",
      ),
    ).toEqual([
      [0, "Connected"],
      [0, { Text: "hello" }],
    ]);
    second.close();
    await app.session.execute("window.__stops.after(); return true;");
  });

  it("upgrades all 256 clients that connect at once and still closes connections that never send a handshake", async () => {
    const port = await freePort();
    await subscribe("burst", "websocket.server", port);
    await until(() => listening(port), Boolean, "the server to listen");

    const idle = await Promise.all(
      Array.from(
        { length: 100 },
        () =>
          new Promise<Socket>((ok, fail) => {
            const socket = createConnection({ host: "127.0.0.1", port });
            socket.on("error", () => undefined); // the app closes it
            socket.once("connect", () => ok(socket)).once("error", fail);
          }),
      ),
    );
    const idleClosed = Promise.all(idle.map((socket) => new Promise((ok) => socket.once("close", ok))));

    const clients = Array.from({ length: 256 }, () => new WebSocket(`ws://127.0.0.1:${port}/`));
    const opened = await Promise.all(
      clients.map((client) => new Promise<boolean>((ok) => client.once("open", () => ok(true)).once("error", () => ok(false)))),
    );
    expect(opened.filter(Boolean)).toHaveLength(256);
    const connected = await until(
      () => items("burst"),
      (i) => i.length >= 256,
      "256 Connected items",
    );
    expect(new Set(connected.map((item) => (item as [number, string])[0])).size).toBe(256);
    expect(connected.every((item) => (item as [number, string])[1] === "Connected")).toBe(true);
    await idleClosed;

    for (const client of clients) client.close();
    await app.session.execute("window.__stops.burst(); return true;");
  });

  it("stops every server whose stop comes in one message right after its start", async () => {
    const ports: number[] = [];
    for (let i = 0; i < 40; i++) ports.push(await freePort());
    await app.session.evaluate(
      `(ports) => Promise.all(ports.map((port, i) => window.__KALIO_INVOKE__("kalio", {
        __kalioModule: "Event",
        message: { cmd: "emit", event: "plugin:vexa:transport", windowLabel: "main", payload: [
          { id: "start-" + i, method: "subscription", params: { path: "websocket.server", input: ["batch-" + i, port] } },
          { id: "stop-" + i, method: "subscriptionStop", params: { input: "batch-" + i } },
        ] },
      })))`,
      ports,
    );
    const stillListening = () => {
      const held = appListeningPorts(app.driverPid);
      return ports.filter((port) => held.has(port)).length;
    };
    // A server left running never stops: the wait ends with the count of those left.
    expect(await until(stillListening, (n) => n === 0, "every server to be stopped", 5000)).toBe(0);
  });
});

describe("failures the page is told about", () => {
  it("a port in use fails with the system's message, without the source location", async () => {
    const taken = createServer();
    await new Promise<void>((ok) => taken.listen(0, "127.0.0.1", ok));
    const port = (taken.address() as AddressInfo).port;
    try {
      // The client does not surface a subscription's start failure; the raw reply carries it.
      await app.session.evaluate(
        `async (port) => {
          window.__replies = [];
          const events = window.__rpc.shellTransportEvents;
          await events.listen("plugin:vexa:transport:resp", (reply) => window.__replies.push(reply));
          await events.emitTo("main", "plugin:vexa:transport",
            { id: "bind-taken", method: "subscription", params: { path: "websocket.server", input: port } });
        }`,
        port,
      );
      const replies = await until(
        () => app.session.execute<{ id: unknown; result: { type: string; data: { message: string } } }[]>("return window.__replies"),
        (r) => r.some((reply) => reply.id === "bind-taken"),
        "the failure reply",
      );
      const reply = replies.find((r) => r.id === "bind-taken")!;
      expect(reply.result.type).toBe("error");
      expect(reply.result.data.message).toBe(`Failed to bind 127.0.0.1:${port}: Address already in use`);
    } finally {
      await new Promise((ok) => taken.close(ok));
    }
  });
});

describe("OAuth sign-in", () => {
  it("opens the default browser, which calls back with the token the page receives", async () => {
    await subscribe("oauth", "oauth.authorize", "https://id.example/oauth/authorize");
    const [item] = await until(
      () => items("oauth"),
      (i) => i.length === 1,
      "the token",
    );
    expect(item).toEqual(token);

    const log = readFileSync(browserLog, "utf8").split("\n");
    expect(log[0]).toMatch(/^https:\/\/id\.example\/oauth\/authorize\?state=/);
    expect(log[1]).toBe("You can return to kestrolune!");
    const state = JSON.parse(Buffer.from(log[0].split("?state=")[1], "base64").toString());
    expect(state).toEqual({ env: "desktop", port: expect.any(Number) });
    await until(
      () => appListeningPorts(app.driverPid).has(state.port),
      (up) => !up,
      "the listener to close",
    );
  });

  it("opens web URLs that the page's own open pattern would refuse", async () => {
    for (const [name, url] of [
      ["upper", "HTTPS://ID.EXAMPLE/oauth/authorize"],
      ["hyphen", "https://-id.example/oauth/authorize"],
    ]) {
      await subscribe(name, "oauth.authorize", url);
      expect(
        await until(
          () => items(name),
          (i) => i.length === 1,
          `the token for ${url}`,
        ),
      ).toEqual([token]);
      expect(readFileSync(browserLog, "utf8")).toContain(`${url}?state=`);
    }
  });

  it("never hands a URL other than http(s) to the system", async () => {
    const before = existsSync(browserLog) ? readFileSync(browserLog, "utf8") : "";
    await subscribe("bad", "oauth.authorize", "file:///etc/passwd");
    await new Promise((r) => setTimeout(r, 500));
    expect(await items("bad")).toEqual([]);
    expect(readFileSync(browserLog, "utf8")).toBe(before);
  });
});
