import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";
import { addObsInstance, clickObsRowButton, obsRowState, openObsPanel } from "../lib/obsPanel";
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
    await until(() => obsRowState(app, server.url), (state) => state === "Connected", "the instance connected");
    expect(server.identified).toEqual([919551]);
  });

  it("never holds two sockets to a URL that is added again", async () => {
    await addObsInstance(app, server.url, "secret");
    let most = 0;
    const end = Date.now() + 25_000;
    while (Date.now() < end) {
      most = Math.max(most, server.openSockets());
      await sleep(20);
    }
    expect(most).toBe(1);
    expect(server.accepted()).toBe(2);
    expect(await obsRowState(app, server.url)).toBe("Connected");
  });

  it("leaves no retry running after Remove", async () => {
    await clickObsRowButton(app, server.url, "Remove");
    await until(() => obsRowState(app, server.url), (state) => state === null, "the row gone");
    await until(async () => server.openSockets(), (open) => open === 0, "the socket closed");
    const accepted = server.accepted();
    await sleep(12_000);
    expect(server.accepted()).toBe(accepted);
    expect(await app.session.execute<string | null>("return localStorage.getItem('obs-instances')")).toBe("[]");
  });
});
