import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";

// The test build hands the page the service replacements a test wrote, before page scripts.
const endpoints = {
  "https://web-service.kestrolune.invalid": "http://127.0.0.1:9/web",
  "wss://gateway.discord.gg": "ws://127.0.0.1:9/gateway",
};

let app: RunningApp;

beforeAll(async () => {
  app = await startApp({ endpoints });
});

afterAll(async () => {
  await app?.dispose();
});

describe("test endpoints", () => {
  it("are published to the page as written and cannot be replaced by page code", async () => {
    const seen = await app.session.execute<unknown>(`
      const before = JSON.stringify(globalThis.__KESTROLUNE_TEST_ENDPOINTS__);
      try { globalThis.__KESTROLUNE_TEST_ENDPOINTS__ = {}; } catch {}
      try { globalThis.__KESTROLUNE_TEST_ENDPOINTS__["wss://gateway.discord.gg"] = "x"; } catch {}
      return [before, JSON.stringify(globalThis.__KESTROLUNE_TEST_ENDPOINTS__)];`);
    expect(seen).toEqual([JSON.stringify(endpoints), JSON.stringify(endpoints)]);
  });
});
