// The Websocket, WebSocket Server and Stream Deck WebSocket packages in the real app, with their
// panels, against `ws` peers: a `ws` server for the page's client connections, and `ws` clients
// (a Stream Deck plugin is one) for the host's servers.
import { createServer, type AddressInfo, type Server } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket, { WebSocketServer } from "ws";
import { freePort, saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { appListeningPorts, listening } from "../lib/listening";
import { connectClient } from "../lib/localClient";
import {
  clickPanelButton,
  openSettingsPanel,
  panelRowText,
  panelShows,
  reloadPage,
  storedItem,
  submitPanelField,
} from "../lib/settingsPanel";
import { printedTexts, printOutputOpen, projectText, reloadOverStorage, startWithProject } from "../lib/storedProject";
import { until } from "../lib/until";

let app: RunningApp;

beforeAll(async () => {
  app = await startApp();
});

afterAll(async () => {
  await app?.dispose();
});

async function occupiedPort(): Promise<Server> {
  const server = createServer();
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  return server;
}

const printed = (text: string) =>
  until(
    () => printedTexts(app),
    (t) => t.includes(text),
    `"${text}" printed`,
    15_000,
  );

describe("Websocket", () => {
  it("reopens a dropped connection once, reopens listed URLs on reload, and forgets removed ones", async () => {
    const server = new WebSocketServer({ host: "127.0.0.1", port: 0 });
    const peers: WebSocket[] = [];
    server.on("connection", (socket) => peers.push(socket));
    await new Promise((ok) => server.once("listening", ok));
    const url = `ws://127.0.0.1:${(server.address() as AddressInfo).port}/`;
    try {
      const graph = projectText(
        "WS Client",
        [
          { id: 1, package: "Websocket", schema: "WS Event" },
          { id: 2, package: "Utils", schema: "Print", defaultValues: { input: "" } },
        ],
        [
          [1, "exec", 2, "exec"],
          [1, "data", 2, "input"],
        ],
      );
      await startWithProject(app, "WS Client", graph, { ...printOutputOpen, wsServers: JSON.stringify([url]) });
      await until(
        async () => peers.length,
        (n) => n === 1,
        "the stored URL to be opened",
      );

      peers[0].send("plain text");
      peers[0].send(Buffer.from("héllo", "utf8"), { binary: true });
      await printed("plain text");
      await printed("héllo");

      await openSettingsPanel(app, "Websocket");
      await panelShows(app, (t) => t.includes(url) && t.includes("Connected"), "the URL connected");
      peers[0].close();
      await until(
        async () => peers.length,
        (n) => n === 2,
        "one reconnection",
      );
      await panelShows(app, (t) => /Connected/.test(t) && !t.includes("Disconnected"), "the reopened connection");
      peers[1].close();
      // The second drop is not retried (the package's unit test shows it); Connect, offered only
      // to a disconnected URL, opens exactly one socket more.
      await panelShows(app, (t) => t.includes("Disconnected"), "the second drop to stay");
      await clickPanelButton(app, "Connect", url);
      await panelShows(app, (t) => /Connected/.test(t) && !t.includes("Disconnected"), "the URL connected again");
      expect(peers).toHaveLength(3);
      await saveScreenshot(app.session, "websocket-panel");

      await reloadPage(app);
      await until(
        async () => peers.length,
        (n) => n === 4,
        "the reload to reopen the listed URL",
      );

      await openSettingsPanel(app, "Websocket");
      await panelShows(app, (t) => t.includes(url), "the listed URL");
      await clickPanelButton(app, "Remove", url);
      await panelShows(app, (t) => !t.includes(url), "the URL to be unlisted");
      expect(await storedItem(app, "wsServers")).toBe("[]");
      await reloadPage(app);
      // Adding it again after the reload opens exactly one socket: the reload opened none.
      await openSettingsPanel(app, "Websocket");
      await submitPanelField(app, url);
      await panelShows(app, (t) => t.includes(url) && t.includes("Connected"), "the URL added again");
      expect(peers).toHaveLength(5);
      await clickPanelButton(app, "Remove", url);
      await panelShows(app, (t) => !t.includes(url), "the URL unlisted again");
    } finally {
      for (const client of server.clients) client.terminate();
      await new Promise((ok) => server.close(ok));
    }
  });
});

describe("Websocket with a long stored list", () => {
  it("opens the editor over 20,000 stored URLs, connects the first ones in the background and says which were not", async () => {
    const server = new WebSocketServer({ host: "127.0.0.1", port: 0 });
    let most = 0;
    server.on("connection", () => (most = Math.max(most, server.clients.size)));
    await new Promise((ok) => server.once("listening", ok));
    const base = `ws://127.0.0.1:${(server.address() as AddressInfo).port}/`;
    const urls = Array.from({ length: 20_000 }, (_, i) => `${base}${i}`);
    try {
      // The editor never appeared over this list before.
      await startWithProject(app, "Long list", projectText("Long list", [], []), { wsServers: JSON.stringify(urls) });
      await until(
        async () => server.clients.size,
        (n) => n === 100,
        "the first 100 stored URLs to connect",
        30_000,
      );

      await openSettingsPanel(app, "Websocket");
      // The first 200 as rows, the rest counted.
      await panelShows(
        app,
        (t) => t.includes(urls[199]) && t.includes("19800 more listed URLs are not shown; 19800 of them are not connected."),
        "the list",
        30_000,
      );
      expect(await panelRowText(app, urls[200])).toBe("");
      expect(await panelRowText(app, urls[99])).toContain("Connected");
      const notConnected = await panelRowText(app, urls[100]);
      expect(notConnected).toContain("Disconnected");
      expect(notConnected).toContain("Not connected at start-up: only the first 100 listed are");
      // Start-up is over (the panel says which it left); it never held more than its limit.
      expect(most).toBe(100);
      // One of them connects when asked; the stored list is still the whole list.
      await clickPanelButton(app, "Connect", urls[150]);
      await until(
        async () => server.clients.size,
        (n) => n === 101,
        "Connect to open a URL that start-up left",
      );
      expect(JSON.parse((await storedItem(app, "wsServers")) ?? "[]")).toHaveLength(20_000);
    } finally {
      await reloadOverStorage(app, {});
      for (const client of server.clients) client.terminate();
      await new Promise((ok) => server.close(ok));
    }
  }, 120_000);
});

describe("WebSocket Server", () => {
  it("numbers clients, reaches all or one, restarts its port, reports a port in use, and Remove stops it", async () => {
    const port = await freePort();
    // Texts starting "to-one" go to client 1 only, others to every client; connections print their ids.
    const graph = projectText(
      "WSS",
      [
        { id: 1, package: "WebSocket Server", schema: "WSS Event" },
        { id: 2, package: "Utils", schema: "String Starts With", defaultValues: { input: "", prefix: "to-one" } },
        { id: 3, package: "Logic", schema: "Branch", defaultValues: { condition: false } },
        { id: 4, package: "WebSocket Server", schema: "WSS Emit", defaultValues: { port, client: 1, data: "" } },
        { id: 5, package: "WebSocket Server", schema: "WSS Emit", defaultValues: { port, client: null, data: "" } },
        { id: 6, package: "Utils", schema: "Print", defaultValues: { input: "" } },
        { id: 7, package: "WebSocket Server", schema: "WSS Client Connected" },
        { id: 8, package: "Utils", schema: "Int to String", defaultValues: { int: 0 } },
        { id: 9, package: "Utils", schema: "Print", defaultValues: { input: "" } },
      ],
      [
        [1, "data", 2, "input"],
        [1, "exec", 3, "exec"],
        [2, "bool", 3, "condition"],
        [3, "true", 4, "exec"],
        [1, "data", 4, "data"],
        [3, "false", 5, "exec"],
        [1, "data", 5, "data"],
        [5, "exec", 6, "exec"],
        [1, "data", 6, "input"],
        [7, "exec", 9, "exec"],
        [7, "client", 8, "int"],
        [8, "string", 9, "input"],
      ],
    );
    await startWithProject(app, "WSS", graph, { ...printOutputOpen, wsPorts: JSON.stringify([port]) });
    await until(() => listening(port), Boolean, "the stored port to listen", 15_000);

    const a = await connectClient(port);
    await printed("0");
    const b = await connectClient(port);
    await printed("1");
    await openSettingsPanel(app, "WebSocket Server");
    await panelShows(app, (t) => t.includes("2 Connections"), "two connections");

    a.socket.send("hello all");
    await printed("hello all");
    await until(
      async () => [a.received, b.received],
      ([ra, rb]) => ra.includes("hello all") && rb.includes("hello all"),
      "the text at both clients",
    );
    a.socket.send("to-one only");
    await until(
      async () => b.received,
      (r) => r.includes("to-one only"),
      "the text at client 1",
    );
    // A text to all after it reaches client 0 after anything sent to it before.
    a.socket.send("hello again");
    await until(
      async () => a.received,
      (r) => r.includes("hello again"),
      "the later text at client 0",
    );
    expect(a.received).not.toContain("to-one only");
    await saveScreenshot(app.session, "websocket-server-panel");

    // Each start of the listed port replaces its server; the new one must be listening.
    let client = a;
    for (let round = 0; round < 20; round++) {
      const closed = new Promise((ok) => client.socket.once("close", ok));
      await submitPanelField(app, String(port));
      await closed;
      client = await connectClient(port);
    }
    expect(await storedItem(app, "wsPorts")).toBe(JSON.stringify([port]));
    b.socket.terminate();
    client.socket.terminate();

    const taken = await occupiedPort();
    const takenPort = (taken.address() as AddressInfo).port;
    try {
      await submitPanelField(app, String(takenPort));
      const text = await panelShows(app, (t) => t.includes(`Port ${takenPort} is already in use`), "the start failure");
      expect(text).not.toMatch(/\.cpp|\.hpp|Failed to bind/);
      expect(await storedItem(app, "wsPorts")).toBe(JSON.stringify([port, takenPort]));
      await clickPanelButton(app, "Remove", `Port ${takenPort}`);
      await clickPanelButton(app, "Remove", String(port));
      await panelShows(app, (t) => !t.includes("Connections") && !t.includes("already in use"), "both rows removed");
      expect(await storedItem(app, "wsPorts")).toBe("[]");
      await until(
        () => appListeningPorts(app.driverPid).has(port),
        (up) => !up,
        "the removed server to stop",
      );
    } finally {
      await new Promise((ok) => taken.close(ok));
    }
  });
});

describe("Stream Deck WebSocket", () => {
  const keyDown = (id: string, payload: Record<string, unknown> = {}) =>
    JSON.stringify({
      event: "keyDown",
      payload: { coordinates: { column: 0, row: 0 }, isInMultiAction: false, settings: { id, remoteServer: "" }, ...payload },
    });

  it("tracks the first client's keys, hands over when it leaves, and shows a port it cannot open", async () => {
    const graph = projectText(
      "Deck",
      [
        { id: 1, package: "Stream Deck WebSocket", schema: "Stream Deck Key Down" },
        { id: 2, package: "Utils", schema: "Print", defaultValues: { input: "" } },
      ],
      [
        [1, "exec", 2, "exec"],
        [1, "id", 2, "input"],
      ],
    );
    await startWithProject(app, "Deck", graph, printOutputOpen);
    const port = await freePort();
    await openSettingsPanel(app, "Stream Deck WebSocket");
    await submitPanelField(app, String(port));
    await panelShows(app, (t) => t.includes("WebSocket server running") && t.includes("No Stream Deck connected"), "the running server");
    expect(await storedItem(app, "SDWS_PORT")).toBe(String(port));

    const first = await connectClient(port);
    await panelShows(app, (t) => t.includes("Stream Deck connected") && !t.includes("No Stream"), "the tracked client");
    const second = await connectClient(port);
    const { isInMultiAction: _, ...withoutMulti } = JSON.parse(keyDown("x")).payload as Record<string, unknown>;
    first.socket.send(JSON.stringify({ event: "keyDown", payload: withoutMulti }));
    second.socket.send(keyDown("from-second-early"));
    first.socket.send(keyDown("k"));
    await printed("k");

    await new Promise((ok) => {
      first.socket.once("close", ok);
      first.socket.close();
    });
    // The host reports the first client's leaving a moment after the close handshake, on its own
    // thread: a key the second client sends before that is not the tracked client's and is
    // dropped. So the second client presses until the handover shows.
    const texts = await until(
      async () => {
        second.socket.send(keyDown("from-second"));
        return printedTexts(app);
      },
      (t) => t.includes("from-second"),
      "the second client's key after the handover",
      15_000,
      200,
    );
    expect(new Set(texts)).toEqual(new Set(["from-second", "k"]));
    expect(texts.at(-1)).toBe("k");
    await saveScreenshot(app.session, "stream-deck-panel");

    await clickPanelButton(app, "Stop Server");
    await panelShows(app, (t) => t.includes("Start Server"), "the stopped server's form");
    expect(await storedItem(app, "SDWS_PORT")).toBeNull();
    second.socket.terminate();

    const taken = await occupiedPort();
    const takenPort = (taken.address() as AddressInfo).port;
    try {
      await submitPanelField(app, String(takenPort));
      const text = await panelShows(app, (t) => t.includes(`Port ${takenPort} is already in use`), "the start failure");
      expect(text).toContain("Start Server");
      expect(await storedItem(app, "SDWS_PORT")).toBe(String(takenPort));
    } finally {
      await new Promise((ok) => taken.close(ok));
    }
  });
});
