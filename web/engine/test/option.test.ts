import { createComputed, createRoot, createSignal } from "solid-js";
import { afterEach, describe, expect, it, vi } from "vitest";
import { z } from "zod";
import { Maybe, None, Option, Some, createOptionMemo, createOptionSignal, persistedOption } from "../src";

const some5 = Some(5);
const obj = { a: 1 };

// [name, call, expected]: one row per operation and receiver kind.
const operations: [string, () => unknown, unknown][] = [
  ["isSome on Some", () => some5.isSome(), true],
  ["isSome on None", () => None.isSome(), false],
  ["isNone on None", () => None.isNone(), true],
  ["isSomeAnd on Some", () => some5.isSomeAnd((v) => v > 3), true],
  ["expect on Some", () => some5.expect("msg"), 5],
  ["unwrap on Some of Some", () => Some(Some(5)).unwrap().unwrap(), 5],
  ["unwrapOr on None", () => None.unwrapOr(7), 7],
  ["unwrapOrElse on None", () => None.unwrapOrElse(() => 8), 8],
  ["toNullable on Some", () => some5.toNullable(), 5],
  ["toNullable on None", () => None.toNullable(), null],
  ["map on Some", () => some5.map((v) => v + 1).unwrap(), 6],
  ["map to absent is the shared None", () => some5.map(() => undefined), None],
  ["map on None", () => None.map(() => 1), None],
  ["mapOr on Some returns f even when absent", () => some5.mapOr(1, () => undefined), undefined],
  ["mapOr on None", () => None.mapOr("d", () => "f"), "d"],
  [
    "mapOrElse on Some",
    () =>
      some5.mapOrElse(
        () => 0,
        (v) => v * 2,
      ),
    10,
  ],
  [
    "mapOrElse on None",
    () =>
      None.mapOrElse(
        () => 0,
        (v: number) => v * 2,
      ),
    0,
  ],
  ["and on Some", () => some5.and(Some("x")).unwrap(), "x"],
  ["and on None", () => None.and(Some("x")), None],
  ["andThen on Some", () => some5.andThen((v) => Some(v * 3)).unwrap(), 15],
  ["andThen on None", () => None.andThen(() => Some(1)), None],
  ["filter true", () => some5.filter((v) => v === 5), some5],
  ["filter false is the shared None", () => some5.filter(() => false), None],
  ["or on Some", () => some5.or(Some(1)), some5],
  ["or on None", () => None.or(some5), some5],
  ["orElse on None", () => None.orElse(() => some5), some5],
  ["xor Some/Some", () => some5.xor(Some(1)), None],
  ["xor Some/None", () => some5.xor(None), some5],
  ["xor None/Some", () => None.xor(some5), some5],
  ["xor None/None", () => None.xor(None), None],
  ["zip Some/Some", () => some5.zip(Some("a")).unwrap(), [5, "a"]],
  ["zip Some/None", () => some5.zip(None), None],
  ["zipWith Some/Some", () => some5.zipWith(Some(2), (a, b) => a * b).unwrap(), 10],
  ["zipWith to absent", () => some5.zipWith(Some(2), () => null), None],
  ["contains same", () => some5.contains(5), true],
  ["contains None", () => None.contains(undefined), false],
  ["eq None None", () => None.eq(None), true],
  ["eq two Somes of 1", () => Some(1).eq(Some(1)), true],
  ["eq equal-content objects", () => Some({ a: 1 }).eq(Some({ a: 1 })), false],
  ["eq same object", () => Some(obj).eq(Some(obj)), true],
  ["eq Some/None", () => some5.eq(None), false],
  ["ne Some/None", () => some5.ne(None), true],
  ["Maybe of null", () => Maybe(null), None],
  ["Maybe of 0", () => Maybe(0).unwrap(), 0],
];

describe("Option operations", () => {
  it.each(operations)("%s", (_name, call, expected) => {
    const result = call();
    if (result instanceof Option || typeof expected !== "object" || expected === null) expect(result).toBe(expected);
    else expect(result).toEqual(expected);
  });

  it("does not call the function on None", () => {
    const f = vi.fn();
    None.isSomeAnd(f);
    None.peek(f);
    None.mapOr(0, f);
    None.map(f);
    expect(f).not.toHaveBeenCalled();
    const seen: number[] = [];
    expect(some5.peek((v) => seen.push(v))).toBe(some5);
    expect(seen).toEqual([5]);
  });

  const failures: [string, () => unknown, string][] = [
    ["Some(null)", () => Some(null), "Tried to create Some() with a null or undefined value."],
    ["Some(undefined)", () => Some(undefined), "Tried to create Some() with a null or undefined value."],
    ["Some(None)", () => Some(None), "Tried to create Some() with a None value."],
    ["Some of a foreign empty option", () => Some({ isNone: () => true }), "Tried to create Some() with a None value."],
    ["Maybe(None)", () => Maybe(None), "Tried to create Some() with a None value."],
    ["map returning None", () => some5.map(() => None), "Tried to create Some() with a None value."],
    ["unwrap on None", () => None.unwrap(), "Called `Option.unwrap()` on a `None` value"],
    ["expect on None", () => None.expect("custom text"), "custom text"],
  ];
  it.each(failures)("%s fails with its text", (_name, call, text) => {
    expect(call).toThrowError(new Error(text));
  });

  it("accepts an object whose isNone answers false", () => {
    expect(Some({ isNone: () => false }).isSome()).toBe(true);
  });

  it("has async forms", async () => {
    expect((await some5.mapAsync(async (v) => v + 1)).unwrap()).toBe(6);
    expect(await None.mapAsync(async () => 1)).toBe(None);
    await expect(some5.mapAsync(async () => None)).rejects.toThrow("Tried to create Some() with a None value.");
    expect((await some5.andThenAsync(async (v) => Some(v))).unwrap()).toBe(5);
    expect(await None.andThenAsync(async () => Some(1))).toBe(None);
    const seen: number[] = [];
    expect(await some5.peekAsync(async (v) => void seen.push(v))).toBe(some5);
    expect(seen).toEqual([5]);
  });
});

describe("reactive Option helpers", () => {
  // Writes happen outside the root's set-up so each one is its own update.
  it("createOptionSignal notifies once for two equal Somes", () => {
    const runs: Option<number>[] = [];
    const { set, dispose } = createRoot((dispose) => {
      const [get, set] = createOptionSignal<number>(None);
      createComputed(() => runs.push(get()));
      return { set, dispose };
    });
    set(Some(1));
    set(Some(1));
    expect(runs.length).toBe(2);
    dispose();
  });

  it("createOptionMemo compares with eq and the caller's equals", () => {
    const runs: unknown[] = [];
    const { setSource, dispose } = createRoot((dispose) => {
      const [source, setSource] = createSignal<{ id: number } | null>(null);
      const memo = createOptionMemo(() => Maybe(source()), { equals: (a, b) => a.id === b.id });
      createComputed(() => runs.push(memo()));
      return { setSource, dispose };
    });
    setSource({ id: 1 });
    setSource({ id: 1 }); // a new object, equal by the caller's rule
    setSource(null);
    setSource(null);
    expect(runs.length).toBe(3); // None, Some, None
    dispose();
  });
});

describe("persistedOption", () => {
  const store = new Map<string, string>();
  const storage = {
    getItem: (k: string) => store.get(k) ?? null,
    setItem: (k: string, v: string) => void store.set(k, v),
    removeItem: (k: string) => void store.delete(k),
  };
  afterEach(() => {
    store.clear();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  const make = <S extends z.ZodType>(key: string, schema: S) =>
    createRoot(() => persistedOption(createOptionSignal<z.output<S>>(None), key, schema));

  it("stores a text as a JSON string and reads it back", () => {
    vi.stubGlobal("localStorage", storage);
    const [, set] = make("k", z.string());
    expect(set(Some("hi")).unwrap()).toBe("hi");
    expect(store.get("k")).toBe('"hi"');
    const [get] = make("k", z.string());
    expect(get().unwrap()).toBe("hi");
  });

  it("ignores stored JSON null, bad text and a value of another type, warning and leaving them; None removes the key", () => {
    vi.stubGlobal("localStorage", storage);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    store.set("k", "null");
    const [get, set] = make("k", z.number());
    expect(get()).toBe(None);
    set(None);
    expect(store.has("k")).toBe(false);
    store.set("bad", "{not json");
    expect(make("bad", z.number())[0]()).toBe(None);
    store.set("text", '"7"');
    expect(make("text", z.number())[0]()).toBe(None);
    expect(store.get("text")).toBe('"7"');
    expect(warn.mock.calls.map(([message]) => message)).toEqual([
      'Ignoring the stored "k": expected number, received null',
      'Ignoring the stored "bad": it is not JSON',
      'Ignoring the stored "text": expected number, received string',
    ]);
  });

  it("reports a write storage refuses instead of throwing, and keeps the value for the session", () => {
    const full = new Error("QuotaExceededError");
    vi.stubGlobal("localStorage", {
      ...storage,
      setItem: () => {
        throw full;
      },
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const [get, set] = make("k", z.string());
    expect(set(Some("kept")).unwrap()).toBe("kept");
    expect(get().unwrap()).toBe("kept");
    expect(error).toHaveBeenCalledWith('Could not store "k"', full);
  });

  it("takes updater functions and writes nothing at creation", () => {
    vi.stubGlobal("localStorage", storage);
    store.set("n", "2");
    const setItem = vi.spyOn(storage, "setItem");
    const [get, set] = make("n", z.number());
    expect(setItem).not.toHaveBeenCalled();
    set((previous) => previous.map((v) => v + 1));
    expect(get().unwrap()).toBe(3);
    expect(store.get("n")).toBe("3");
  });
});
