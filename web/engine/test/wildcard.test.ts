import { describe, expect, it } from "vitest";
import { BaseType, Wildcard, WildcardType, connectTypes, disconnectTypes, typesCompatible, types } from "../src";

/** One node's wildcard with the two wildcard types its input and output pins would carry. */
function node(id = "T") {
  const wildcard = new Wildcard(id);
  return { wildcard, input: types.wildcard(wildcard), output: types.wildcard(wildcard) };
}

const valueText = (w: Wildcard) => w.value().mapOr("none", (t) => t.toString());

function expectNoRecords(...wildcards: Wildcard[]) {
  for (const w of wildcards) {
    for (const t of w.types) {
      expect(t.connections.size).toBe(0);
      expect(t.directSourceConnections.size).toBe(0);
      expect(t.wildcardConnections.size).toBe(0);
    }
    expect(w.value().isNone()).toBe(true);
  }
}

describe("typesCompatible", () => {
  const unresolved = types.wildcard(new Wildcard("u"));
  const cases: [string, BaseType, BaseType, boolean][] = [
    ["int and int", types.int, types.int, true],
    ["int and float", types.int, types.float, false],
    ["unresolved wildcard and anything", unresolved, types.map(types.bool), true],
    ["list of unresolved wildcard and list of strings", types.list(unresolved), types.list(types.string), true],
    ["option and its inner", types.option(types.int), types.int, false],
    ["list and primitive", types.list(types.int), types.int, false],
    ["nested maps", types.map(types.list(types.int)), types.map(types.list(types.int)), true],
  ];
  it.each(cases)("%s", (_name, a, b, expected) => {
    expect(typesCompatible(a, b)).toBe(expected);
    expect(typesCompatible(b, a)).toBe(expected);
  });

  it("answers through a resolved wildcard", () => {
    const n = node();
    connectTypes(types.int, n.input);
    expect(n.output.toString()).toBe("Wildcard(Int)");
    expect(n.output.variant()).toBe("primitive");
    expect(n.output.default()).toBe(0);
    expect(typesCompatible(n.output, types.int)).toBe(true);
    expect(typesCompatible(n.output, types.string)).toBe(false);
    disconnectTypes(types.int, n.input);
    expect(n.output.toString()).toBe("Wildcard");
    expect(() => n.output.default()).toThrow("Cannot get default of unconnected wildcard!");
    expect(n.output.hasUnconnectedWildcard()).toBe(true);
  });
});

describe("wildcard resolution", () => {
  it("keeps its type while any of two links with the same type objects remains", () => {
    const n = node();
    connectTypes(n.output, types.int); // output linked to two Int inputs
    connectTypes(n.output, types.int);
    disconnectTypes(n.output, types.int);
    expect(valueText(n.wildcard)).toBe("Int");
    expect(typesCompatible(types.string, n.input)).toBe(false);
    disconnectTypes(n.output, types.int);
    expectNoRecords(n.wildcard);
  });

  it("keeps a nested type passed on by two links of the same type objects until both go", () => {
    const a = node("A");
    const b = node("B");
    const bInput = types.list(b.input); // one pin's type, linked twice from A's output
    connectTypes(types.list(types.int), a.input);
    connectTypes(a.output, bInput);
    connectTypes(a.output, bInput);
    disconnectTypes(a.output, bInput);
    expect(valueText(b.wildcard)).toBe("Int");
    disconnectTypes(a.output, bInput);
    expect(b.wildcard.value().isNone()).toBe(true);
    expect(b.input.directSourceConnections.size).toBe(0);
  });

  it("passes a list's item type into the next node's wildcard and takes it back", () => {
    const a = node("A");
    const b = node("B");
    const intList = types.list(types.int);
    const bInput = types.list(b.input);
    connectTypes(intList, a.input); // a list of int into W1
    connectTypes(a.output, bInput); // W1's output into List<W2>
    expect(valueText(a.wildcard)).toBe("List<Int>");
    expect(valueText(b.wildcard)).toBe("Int");
    expect(b.output.toString()).toBe("Wildcard(Int)");

    disconnectTypes(intList, a.input); // the source goes
    expect(b.wildcard.value().isNone()).toBe(true);
    // A now only knows the list of B's unresolved wildcard from its own output link.
    expect(a.output.toString()).toBe("Wildcard(List<Wildcard>)");

    disconnectTypes(a.output, bInput);
    expectNoRecords(a.wildcard, b.wildcard);
  });

  it("prefers a later source without an unresolved wildcard, judged once per choice", () => {
    const n = node();
    const other = node("O");
    const listOfOpen = types.list(other.input);
    connectTypes(listOfOpen, n.input);
    expect(n.wildcard.value().unwrap()).toBe(listOfOpen); // the only source, even unresolved
    const intList = types.list(types.int);
    connectTypes(intList, n.input);
    expect(n.wildcard.value().unwrap()).toBe(intList);
    // The unresolved source now gets resolved through the chosen value; the choice stays.
    expect(valueText(other.wildcard)).toBe("Int");
    expect(n.wildcard.value().unwrap()).toBe(intList);
    disconnectTypes(intList, n.input);
    expect(n.wildcard.value().unwrap()).toBe(listOfOpen);
    expect(other.wildcard.value().isNone()).toBe(true);
    disconnectTypes(listOfOpen, n.input);
    expectNoRecords(n.wildcard, other.wildcard);
  });

  it("takes the first source in set order when two concrete ones conflict", () => {
    const n = node();
    connectTypes(types.int, n.input);
    connectTypes(n.output, types.float);
    expect(valueText(n.wildcard)).toBe("Int");
    disconnectTypes(types.int, n.input);
    expect(valueText(n.wildcard)).toBe("Float");
  });

  it("links the wildcards nested inside two resolved wildcards", () => {
    const a = node("A");
    const b = node("B");
    const inner = node("I");
    connectTypes(types.list(types.int), a.input);
    connectTypes(types.list(inner.input), b.input);
    connectTypes(a.output, b.input);
    expect(valueText(inner.wildcard)).toBe("Int");
    disconnectTypes(a.output, b.input);
    expect(inner.wildcard.value().isNone()).toBe(true);
  });

  it("takes the type of the nearest linked wildcard that has a direct source", () => {
    const a = node("A");
    const b = node("B");
    const c = node("C");
    connectTypes(a.output, b.input);
    connectTypes(b.output, c.input);
    expect([a, b, c].map((n) => valueText(n.wildcard))).toEqual(["none", "none", "none"]);

    connectTypes(types.string, a.input);
    expect([a, b, c].map((n) => valueText(n.wildcard))).toEqual(["String", "String", "String"]);
    expect(typesCompatible(c.output, types.int)).toBe(false);

    disconnectTypes(types.string, a.input);
    expect([a, b, c].map((n) => valueText(n.wildcard))).toEqual(["none", "none", "none"]);

    disconnectTypes(a.output, b.input);
    disconnectTypes(b.output, c.input);
    expectNoRecords(a.wildcard, b.wildcard, c.wildcard);
  });

  it("never resolves two unresolved wildcards linked in a cycle from each other", () => {
    const a = node("A");
    const b = node("B");
    connectTypes(a.output, b.input);
    connectTypes(b.output, a.input);
    connectTypes(types.bool, a.input);
    expect(valueText(b.wildcard)).toBe("Bool");
    disconnectTypes(types.bool, a.input);
    expect(a.wildcard.value().isNone()).toBe(true);
    expect(b.wildcard.value().isNone()).toBe(true);
  });

  it("stops following its links once disposed", () => {
    const n = node();
    n.wildcard.dispose();
    connectTypes(types.int, n.input);
    expect(n.wildcard.value().isNone()).toBe(true);
  });

  it("gives each new wildcard type a unique id and joins the wildcard's set", () => {
    const w = new Wildcard("w");
    const a = types.wildcard(w);
    const b = types.wildcard(w);
    expect(a.id).not.toBe(b.id);
    expect([...w.types]).toEqual([a, b]);
    expect(a.eq(b)).toBe(true);
    expect(a.eq(types.wildcard(new Wildcard("w")))).toBe(false);
    expect(a).toBeInstanceOf(WildcardType);
  });
});
