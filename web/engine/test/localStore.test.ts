import { afterEach, describe, expect, it, vi } from "vitest";
import { z } from "zod";
import {
  pageStore,
  projectKey,
  readStoredJson,
  readStoredRecord,
  readText,
  removeStored,
  storeProject,
  writeText,
  type KeyValueStore,
} from "../src";

function memoryStore(initial: Record<string, string> = {}, refuse?: (key: string) => boolean) {
  const data = new Map(Object.entries(initial));
  const store: KeyValueStore = {
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => {
      if (refuse?.(key)) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      data.set(key, value);
    },
    removeItem: (key) => void data.delete(key),
  };
  return { data, store };
}

const broken: KeyValueStore = {
  getItem: () => {
    throw new Error("denied");
  },
  setItem: () => {
    throw new Error("denied");
  },
  removeItem: () => {
    throw new Error("denied");
  },
};

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("reading a stored record", () => {
  const schema = z.array(z.object({ url: z.string(), password: z.string().nullable() }));
  it.each([
    ["nothing stored", undefined, { kind: "missing" }],
    ["text that is not JSON", "[{", { kind: "unfit", reason: "it is not JSON" }],
    [
      "a field of another type",
      '[{"url":"ws://a","password":null},{"url":5,"password":"pw"}]',
      { kind: "unfit", reason: "[1].url: expected string, received number" },
    ],
    ["another shape altogether", '{"url":"ws://a"}', { kind: "unfit", reason: "expected array, received object" }],
    ["a record that fits", '[{"url":"ws://a","password":null}]', { kind: "read", value: [{ url: "ws://a", password: null }] }],
  ])("tells %s apart", (_what, text, expected) => {
    const { store } = memoryStore(text === undefined ? {} : { k: text });
    expect(readStoredJson("k", schema, store)).toEqual(expected);
  });

  it("gives the fallback for a record that does not fit, leaves it stored, and warns without the stored text", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const text = '[{"url":"ws://a","password":7,"secret":"hunter2"}]';
    const { data, store } = memoryStore({ k: text });
    expect(readStoredRecord("k", z.array(z.object({ url: z.string(), password: z.string() })), () => [], store)).toEqual([]);
    expect(data.get("k")).toBe(text);
    expect(warn).toHaveBeenCalledExactlyOnceWith('Ignoring the stored "k": [0].password: expected string, received number');
  });

  it("finds nothing in a storage that cannot be read", () => {
    expect(readText("k", broken)).toBeNull();
    expect(readStoredJson("k", z.string(), broken)).toEqual({ kind: "missing" });
  });
});

describe("writing", () => {
  it("answers with storage's error instead of throwing", () => {
    expect(writeText("k", "v", broken)).toEqual({ ok: false, error: new Error("denied") });
    expect(removeStored("k", broken)).toEqual({ ok: false, error: new Error("denied") });
    const { data, store } = memoryStore();
    expect(writeText("k", "v", store)).toEqual({ ok: true });
    expect(data.get("k")).toBe("v");
  });

  it("stores the project, and removes the older one when storage refuses the new", () => {
    const { data, store } = memoryStore({ [projectKey]: "older" }, (key) => key === projectKey && data.get("full") === "yes");
    expect(storeProject("newer", store)).toEqual({ ok: true });
    expect(data.get("project")).toBe("newer");
    data.set("full", "yes");
    const refused = storeProject("too large", store);
    expect(refused.ok).toBe(false);
    expect(data.has("project")).toBe(false);
  });
});

describe("the page's own storage", () => {
  it("is looked up on every call, and is empty where there is none or it is denied", () => {
    expect(readText("k")).toBeNull();
    expect(writeText("k", "v")).toEqual({ ok: true });
    const { data, store } = memoryStore({ k: "stored" });
    vi.stubGlobal("localStorage", store);
    expect(readText("k", pageStore)).toBe("stored");
    writeText("j", "w");
    expect(data.get("j")).toBe("w");
    vi.stubGlobal("localStorage", undefined);
    Object.defineProperty(globalThis, "localStorage", {
      configurable: true,
      get: () => {
        throw new DOMException("denied", "SecurityError");
      },
    });
    expect(readText("k")).toBeNull();
    Reflect.deleteProperty(globalThis, "localStorage");
  });
});
