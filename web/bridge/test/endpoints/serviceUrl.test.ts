import { afterEach, describe, expect, it } from "vitest";
import { serviceUrl, setTestEndpoints } from "../../src/endpoints";

afterEach(() => setTestEndpoints(undefined));

describe("serviceUrl", () => {
  it("leaves every URL alone when no map is published", () => {
    expect(serviceUrl("https://discord.com/api/v10/users/@me")).toBe("https://discord.com/api/v10/users/@me");
  });

  it.each([
    ["https://discord.com/api/v10/users/@me", "http://127.0.0.1:9000/rest/users/@me"],
    ["https://discord.com/api/webhooks/1/x", "http://127.0.0.1:9001/webhooks/1/x"],
    ["wss://gateway.discord.gg/?v=6&encoding=json", "ws://127.0.0.1:9002/?v=6&encoding=json"],
    ["https://discord.community/", "https://discord.community/"],
    ["https://example.test/https://discord.com/api", "https://example.test/https://discord.com/api"],
  ])("replaces the longest matching start of %s", (url, expected) => {
    setTestEndpoints({
      "https://discord.com/api": "http://127.0.0.1:9001",
      "https://discord.com/api/v10": "http://127.0.0.1:9000/rest",
      "wss://gateway.discord.gg": "ws://127.0.0.1:9002",
    });
    expect(serviceUrl(url)).toBe(expected);
  });

  it("reads the map the host published at document start", () => {
    Object.defineProperty(globalThis, "__KESTROLUNE_TEST_ENDPOINTS__", {
      value: { "https://api.openai.com/v1": "http://127.0.0.1:7000/v1" },
      configurable: true,
    });
    try {
      expect(serviceUrl("https://api.openai.com/v1/chat/completions")).toBe("http://127.0.0.1:7000/v1/chat/completions");
    } finally {
      delete (globalThis as { __KESTROLUNE_TEST_ENDPOINTS__?: unknown }).__KESTROLUNE_TEST_ENDPOINTS__;
    }
  });
});
