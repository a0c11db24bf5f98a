import { describe, expect, it, vi } from "vitest";
import { nativeFetch, rpcClient } from "@kestrolune/bridge";
import { appCore } from "../src/appCore";

describe("appCore", () => {
  it("sends through the host's fetch and signs in through the host's RPC client", async () => {
    expect(appCore.fetch).toBe(nativeFetch);
    const started = vi.spyOn(rpcClient, "addSubscription").mockImplementation((_key, callbacks) => {
      queueMicrotask(() => callbacks.onData({ access_token: "t" }));
      return () => {};
    });
    await expect(appCore.oauth!.authorize("streamlabs")).resolves.toMatchObject({ access_token: "t" });
    expect(started.mock.calls[0]![0]).toEqual(["oauth.authorize", expect.stringMatching(/\/auth\/streamlabs\/login$/)]);
    started.mockRestore();
  });
});
