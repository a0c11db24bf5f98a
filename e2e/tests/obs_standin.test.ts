import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { freePort, saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { addObsInstance, clickObsRowButton, obsRowState, openObsPanel } from "../lib/obsPanel";
import { projectText, startWithProject } from "../lib/storedProject";
import { until } from "../lib/until";
import { startObsStandIn, type ObsStandIn } from "../standins/obs";
import { startMuteWebSocketPeer, startSilentTcpPeer } from "../standins/silentPeers";

// The app's OBS connections against the stand-in server, which counts its sockets and records
// how the client identifies.
let app: RunningApp;
let server: ObsStandIn;

beforeAll(async () => {
  server = await startObsStandIn({ password: "secret" });
  app = await startApp();
});

afterAll(async () => {
  await app?.dispose();
  await server?.close();
});

describe("OBS connections of the running app", () => {
  it("identifies with the package's event mask", async () => {
    await openObsPanel(app);
    await addObsInstance(app, server.url, "secret");
    await until(
      () => obsRowState(app, server.url),
      (state) => state === "Connected",
      "the instance connected",
    );
    expect(server.identified).toEqual([919551]);
  });

  it("never holds two sockets to a URL that is added again", async () => {
    // Counts the page's "disconnect running" lines: one as each retry starts.
    await app.session.execute(`window.__retries = 0;
      const log = console.log;
      console.log = (...args) => {
        if (args[0] === "disconnect running") window.__retries++;
        log.apply(console, args);
      };`);
    await addObsInstance(app, server.url, "secret");
    await until(
      async () => [server.accepted(), server.openSockets()],
      ([accepted, open]) => accepted === 2 && open === 1,
      "the replaced socket closed and the new one open",
    );
    await until(
      () => obsRowState(app, server.url),
      (state) => state === "Connected",
      "the new connection",
    );
    // A retry started by the replaced connection's close would run 10 s after it, so before the
    // retry of a drop that comes later: once that one is seen, the other would have been too.
    server.dropClients(1011, "going away");
    await until(
      async () => server.accepted(),
      (accepted) => accepted > 2,
      "the retry after the drop",
      25_000,
    );
    await until(
      () => obsRowState(app, server.url),
      (state) => state === "Connected",
      "the retry to connect",
    );
    expect(await app.session.execute<number>("return window.__retries")).toBe(1);
    expect(server.accepted()).toBe(3);
    expect(server.mostOpenSockets()).toBe(1);
  });

  it("leaves no retry running after Remove", async () => {
    await clickObsRowButton(app, server.url, "Remove");
    await until(
      () => obsRowState(app, server.url),
      (state) => state === null,
      "the row gone",
    );
    await until(
      async () => server.openSockets(),
      (open) => open === 0,
      "the socket closed",
    );
    // That no retry follows is shown by the instances' unit test, which drives the retry clock.
    expect(await app.session.execute<string | null>("return localStorage.getItem('obs-instances')")).toBe("[]");
  });

  it("subscribes to volume meters only while a meters node exists", async () => {
    const instances = JSON.stringify([{ url: server.url, password: "secret" }]);
    const meters = projectText(
      "Meters",
      [{ id: 1, package: "OBS Websocket", schema: "Input Volume Meters", properties: { instance: 10 } }],
      [],
      [{ pkg: "OBS Websocket", type: "OBS Instance", id: 10, name: "OBS", sourceId: server.url }],
    );
    await startWithProject(app, "Meters", meters, { "obs-instances": instances });
    await until(
      async () => server.reidentified,
      (masks) => masks.length === 1,
      "the re-identify",
    );
    expect(server.reidentified).toEqual([985087]);
    expect(server.identified.at(-1)).toBe(919551);

    // The plain page asks for the version when OBS says it exits. That request goes out after the
    // page's event nodes were set up, on the same socket as a meters re-identify would have.
    const plain = projectText(
      "Plain",
      [
        { id: 1, package: "OBS Websocket", schema: "Exit Started", properties: { instance: 10 } },
        { id: 2, package: "OBS Websocket", schema: "Get OBS Version", properties: { instance: 10 } },
      ],
      [[1, "exec", 2, "exec"]],
      [{ pkg: "OBS Websocket", type: "OBS Instance", id: 10, name: "OBS", sourceId: server.url }],
    );
    const identifies = server.identified.length;
    const requests = server.requests.length;
    await startWithProject(app, "Plain", plain, { "obs-instances": instances });
    await until(
      async () => server.identified.length,
      (n) => n > identifies,
      "the new page's connection",
    );
    await until(
      async () => {
        server.emitEvent("ExitStarted", {});
        return server.requests.slice(requests).some((r) => r.requestType === "GetVersion");
      },
      Boolean,
      "the version request after the exit event",
    );
    expect(server.identified.at(-1)).toBe(919551);
    expect(server.reidentified).toEqual([985087]);
  });
});

describe("OBS peers that never answer, or answer with too much", () => {
  const disconnected = (state: string | null) => state?.startsWith("Disconnected") === true;

  it("ends attempts to a silent TCP peer, a WebSocket peer without Hello, blocked ports and a wrong password as Disconnected, says why, and retries them", async () => {
    const silent = await startSilentTcpPeer();
    const mute = await startMuteWebSocketPeer();
    const blocked = ["ws://127.0.0.1:1", "ws://127.0.0.1:6000"];
    // The stand-in's own address, under another name so that it gets a row of its own.
    const refused = server.url.replace("127.0.0.1", "localhost");
    const closed = `ws://127.0.0.1:${await freePort()}`;
    try {
      await startWithProject(app, "Silent peers", projectText("Silent peers", [], []));
      await openObsPanel(app);
      for (const url of [silent.url, mute.url, ...blocked, closed]) await addObsInstance(app, url, "secret");
      await addObsInstance(app, refused, "wrong");
      await until(
        async () => silent.accepted() + mute.accepted(),
        (n) => n === 2,
        "both peers to take the connection",
      );
      expect(await obsRowState(app, silent.url)).toBe("Connecting");
      expect(await obsRowState(app, mute.url)).toBe("Connecting");
      // The attempt's limit is 10 s; the rows were stuck on "Connecting" for good before.
      const urls = [silent.url, mute.url, ...blocked, closed, refused];
      for (const url of urls) await until(() => obsRowState(app, url), disconnected, `${url} disconnected`, 20_000);
      // Each row says why, in words that tell the user what to look at. The web view holds a
      // blocked port open, so that attempt too ends at the limit.
      const shown = await Promise.all(urls.map((url) => obsRowState(app, url)));
      expect(shown).toEqual([
        ...Array<string>(4).fill("Disconnected (No answer within 10 s)Connect"),
        `Disconnected (Nothing answers at ${closed.slice("ws://".length)})Connect`,
        "Disconnected (OBS refused the password)Connect",
      ]);
      await saveScreenshot(app.session, "obs-failure-reasons");
      // A failed attempt is retried 10 s later.
      await until(
        async () => [silent.accepted(), mute.accepted()],
        ([a, b]) => a >= 2 && b >= 2,
        "both peers to be tried again",
        25_000,
      );
      for (const url of urls) await clickObsRowButton(app, url, "Remove");
    } finally {
      await silent.close();
      await mute.close();
    }
  }, 90_000);

  it("refuses a Hello with a 32 MiB salt without holding the page", async () => {
    const hostile = await startObsStandIn({ password: "secret", salt: "s".repeat(32 << 20) });
    try {
      await startWithProject(app, "Hostile Hello", projectText("Hostile Hello", [], []));
      // The page's longest pause between ticks of a 50 ms timer, from now on.
      await app.session.execute(`window.__longestPause = 0; let last = performance.now();
        setInterval(() => { const now = performance.now(); window.__longestPause = Math.max(window.__longestPause, now - last); last = now; }, 50);`);
      await openObsPanel(app);
      await addObsInstance(app, hostile.url, "secret");
      await until(() => obsRowState(app, hostile.url), disconnected, "the attempt to fail", 20_000);
      // And its retry, 10 s later.
      await until(
        async () => hostile.accepted(),
        (n) => n >= 2,
        "the retry",
        25_000,
      );
      await until(() => obsRowState(app, hostile.url), disconnected, "the retry to fail too", 20_000);
      expect(hostile.identified).toEqual([]);
      const longest = await app.session.execute<number>("return window.__longestPause");
      // Hashing the salt held the page 14-20 s per attempt. What is left is the web view taking in
      // and parsing the 32 MiB frame (about 1.4 s here), which the page's WebSocket cannot bound.
      expect(longest).toBeLessThan(5000);
      await clickObsRowButton(app, hostile.url, "Remove");
    } finally {
      await hostile.close();
    }
  }, 90_000);
});
