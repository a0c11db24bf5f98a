import { ReactiveMap } from "@solid-primitives/map";
import { beforeEach, describe, expect, it } from "vitest";
import { None, Some, json, type JSONValue } from "@kestrolune/engine";
import { createLocalstoragePackage } from "../../src/localstorage";
import { createGraphHarness, pinsOf } from "../support/graphHarness";

beforeEach(() => localStorage.clear());

function storage() {
  const h = createGraphHarness(createLocalstoragePackage);
  const run = async (name: string, inputs: Record<string, unknown>) => h.run(h.place(name, inputs));
  const get = async (name: "Get Data" | "Get JSON Data", key: string) => (await run(name, { key })).output("output");
  return { ...h, run, get };
}

describe("Localstorage", () => {
  it("declares its five nodes with their pins", () => {
    const h = storage();
    expect([...h.pkg.schemas.keys()]).toEqual(["Set Data", "Set JSON Data", "Get Data", "Get JSON Data", "Remove Data"]);
    expect(pinsOf(h.place("Set Data")).inputs).toEqual([
      ["exec", null],
      ["key", "Key"],
      ["value", "Value"],
    ]);
    expect(pinsOf(h.place("Get JSON Data"))).toEqual({ inputs: [["key", "Key"]], outputs: [["output", "Data"]] });
  });

  it("sets, gets and removes text under value- + Key", async () => {
    const s = storage();
    await s.run("Set Data", { key: "k", value: "v" });
    expect(localStorage.getItem("value-k")).toBe("v");
    expect(await s.get("Get Data", "k")).toEqual(Some("v"));
    // Nothing is cached: a change from elsewhere is read at once.
    localStorage.setItem("value-k", "w");
    expect(await s.get("Get Data", "k")).toEqual(Some("w"));
    await s.run("Remove Data", { key: "k" });
    expect(await s.get("Get Data", "k")).toBe(None);
    await s.run("Set Data", { key: "", value: "" });
    expect(localStorage.getItem("value-")).toBe("");
    expect(await s.get("Get Data", "")).toEqual(Some(""));
  });

  it("writes JSON as compact text and reads it back as a JSON value", async () => {
    const s = storage();
    const value: JSONValue = json.map(
      new ReactiveMap([
        ["n", json.number(1)],
        ["l", json.list([json.bool(true), json.null()])],
      ]),
    );
    await s.run("Set JSON Data", { key: "j", value });
    expect(localStorage.getItem("value-j")).toBe('{"n":1,"l":[true,null]}');
    expect(await s.get("Get JSON Data", "j")).toEqual(value);
    // Both setters share one key space.
    await s.run("Set Data", { key: "j", value: "[1]" });
    expect(await s.get("Get JSON Data", "j")).toEqual(json.list([json.number(1)]));
  });

  it.each([
    ["an absent key", undefined, "Called `Option.unwrap()` on a `None` value"],
    ["text that is not JSON", "hello", SyntaxError],
  ])("Get JSON Data fails on %s", async (_, stored, error) => {
    const s = storage();
    if (stored !== undefined) localStorage.setItem("value-k", stored);
    await expect(s.get("Get JSON Data", "k")).rejects.toThrow(error);
  });
});
