import { afterEach, describe, expect, it, vi } from "vitest";
import { z } from "zod";
import { lazyOnce } from "../../src/shared/lazyOnce";
import { readStoredRecord } from "@kestrolune/engine";

describe("lazyOnce", () => {
  it("runs once for every caller and keeps a failure like a result", async () => {
    let runs = 0;
    const ok = lazyOnce(async () => ++runs);
    expect(await Promise.all([ok(), ok()])).toEqual([1, 1]);
    expect(await ok()).toBe(1);

    let failures = 0;
    const failing = lazyOnce(async () => {
      failures++;
      throw new Error("refused");
    });
    await expect(failing()).rejects.toThrow("refused");
    await expect(failing()).rejects.toThrow("refused");
    expect(failures).toBe(1);
  });
});

describe("a stored settings record", () => {
  const schema = z.object({ users: z.array(z.string()) });
  const fallback = () => ({ users: [] as string[] });
  afterEach(() => {
    localStorage.clear();
    vi.restoreAllMocks();
  });

  it.each([
    ["not JSON", "{users:"],
    ["the wrong shape", '{"users":"U"}'],
  ])("that is %s gives the default, stays in storage and is warned about", (_, text) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    localStorage.setItem("k", text);
    expect(readStoredRecord("k", schema, fallback)).toEqual({ users: [] });
    expect(localStorage.getItem("k")).toBe(text);
    expect(warn).toHaveBeenCalledOnce();
  });

  it("that fits is read", () => {
    localStorage.setItem("k", '{"users":["U"]}');
    expect(readStoredRecord("k", schema, fallback)).toEqual({ users: ["U"] });
  });
});
