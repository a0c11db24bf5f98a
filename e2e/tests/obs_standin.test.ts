import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";
import { addObsInstance, clickObsRowButton, obsRowState, openObsPanel } from "../lib/obsPanel";
import { projectText, startWithProject } from "../lib/storedProject";
import { until } from "../lib/until";
import { startObsStandIn, type ObsStandIn } from "../standins/obs";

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

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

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
    await addObsInstance(app, server.url, "secret");
    // Watched for 25 s; the watch ends early only when a second socket opens.
    let most = 0;
    await until(
      () => (most = Math.max(most, server.openSockets())),
      (open) => open > 1,
      "a second socket",
      25_000,
      20,
    ).catch(() => undefined);
    expect(most).toBe(1);
    expect(server.accepted()).toBe(2);
    expect(await obsRowState(app, server.url)).toBe("Connected");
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
    const accepted = server.accepted();
    await sleep(12_000);
    expect(server.accepted()).toBe(accepted);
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

    const plain = projectText(
      "Plain",
      [{ id: 1, package: "OBS Websocket", schema: "Get OBS Version", properties: { instance: 10 } }],
      [],
      [{ pkg: "OBS Websocket", type: "OBS Instance", id: 10, name: "OBS", sourceId: server.url }],
    );
    const identifies = server.identified.length;
    await startWithProject(app, "Plain", plain, { "obs-instances": instances });
    await until(
      async () => server.identified.length,
      (n) => n > identifies,
      "the new page's connection",
    );
    await sleep(1000);
    expect(server.identified.at(-1)).toBe(919551);
    expect(server.reidentified).toEqual([985087]);
  });
});
