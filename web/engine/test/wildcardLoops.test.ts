import { describe, expect, it } from "vitest";
import { Core, appendLink, pinsCanConnect, typesCompatible, type DataInput, type DataOutput, type Node } from "../src";
import { listPackage } from "../src/packages/list";
import { utilsPackage } from "../src/packages/utils";

type Place = (packageName: string, schemaName: string) => Node;
type Link = [DataOutput, DataInput];

interface LoopCase {
  name: string;
  /** Makes the nodes and gives the links to make in order; the last one closes the loop. */
  build(place: Place): Link[];
  /** Whether the last link would make a wildcard's type contain itself. */
  loops: boolean;
}

/** One graph with the Utils and List packages. */
function loopGraph() {
  const core = new Core();
  core.registerPackage(utilsPackage);
  core.registerPackage(listPackage);
  const graph = core.project.createGraph();
  const place: Place = (packageName, schemaName) =>
    graph.createNode({ schema: core.schema(packageName, schemaName)!, position: { x: 0, y: 0 } });
  return { graph, place };
}

const out = (node: Node, id: string) => node.output(id) as DataOutput;
const inp = (node: Node, id: string) => node.input(id) as DataInput;
const unwrap = (place: Place) => place("Utils", "Unwrap Option");
const makeSome = (place: Place) => place("Utils", "Make Some");
const copy = (place: Place) => place("Utils", "Copy");

const cases: LoopCase[] = [
  {
    name: "Unwrap Option into itself",
    build: (place) => {
      const u = unwrap(place);
      return [[out(u, "output"), inp(u, "input")]];
    },
    loops: true,
  },
  {
    name: "Make Some into itself",
    build: (place) => {
      const s = makeSome(place);
      return [[out(s, "out"), inp(s, "in")]];
    },
    loops: true,
  },
  {
    name: "List Create into its own entry",
    build: (place) => {
      const l = place("List", "List Create");
      return [[out(l, ""), inp(l, "value-0")]];
    },
    loops: true,
  },
  {
    name: "two Unwrap Options in a ring",
    build: (place) => {
      const [a, b] = [unwrap(place), unwrap(place)];
      return [
        [out(a, "output"), inp(b, "input")],
        [out(b, "output"), inp(a, "input")],
      ];
    },
    loops: true,
  },
  {
    name: "two Make Somes in a ring",
    build: (place) => {
      const [a, b] = [makeSome(place), makeSome(place)];
      return [
        [out(a, "out"), inp(b, "in")],
        [out(b, "out"), inp(a, "in")],
      ];
    },
    loops: true,
  },
  {
    name: "Unwrap Option through Copy and back",
    build: (place) => {
      const [u, c] = [unwrap(place), copy(place)];
      return [
        [out(u, "output"), inp(c, "")],
        [out(c, ""), inp(u, "input")],
      ];
    },
    loops: true,
  },
  {
    name: "Copy into Unwrap Option, then Unwrap Option back into Copy",
    build: (place) => {
      const [u, c] = [unwrap(place), copy(place)];
      return [
        [out(c, ""), inp(u, "input")],
        [out(u, "output"), inp(c, "")],
      ];
    },
    loops: true,
  },
  {
    name: "Unwrap Option through two Copies and back",
    build: (place) => {
      const [u, c, d] = [unwrap(place), copy(place), copy(place)];
      return [
        [out(u, "output"), inp(c, "")],
        [out(c, ""), inp(d, "")],
        [out(d, ""), inp(u, "input")],
      ];
    },
    loops: true,
  },
  {
    name: "Get List Value through Unwrap Option into the list",
    build: (place) => {
      const [g, u] = [place("List", "Get List Value"), unwrap(place)];
      return [
        [out(g, "return"), inp(u, "input")],
        [out(u, "output"), inp(g, "list")],
      ];
    },
    loops: true,
  },
  {
    name: "Make Some, List Create and Get List Value in a ring",
    build: (place) => {
      const [s, l, g] = [makeSome(place), place("List", "List Create"), place("List", "Get List Value")];
      return [
        [out(s, "out"), inp(l, "value-0")],
        [out(l, ""), inp(g, "list")],
        [out(g, "return"), inp(s, "in")],
      ];
    },
    loops: true,
  },
  {
    name: "Make Some and Unwrap Option in a ring (one type all round)",
    build: (place) => {
      const [s, u] = [makeSome(place), unwrap(place)];
      return [
        [out(s, "out"), inp(u, "input")],
        [out(u, "output"), inp(s, "in")],
      ];
    },
    loops: false,
  },
  {
    name: "Unwrap Option, Copy and Make Some in a ring (one type all round)",
    build: (place) => {
      const [u, c, s] = [unwrap(place), copy(place), makeSome(place)];
      return [
        [out(u, "output"), inp(c, "")],
        [out(c, ""), inp(s, "in")],
        [out(s, "out"), inp(u, "input")],
      ];
    },
    loops: false,
  },
  {
    name: "Unwrap Option Or into its own fallback",
    build: (place) => {
      const u = place("Utils", "Unwrap Option Or");
      return [[out(u, "output"), inp(u, "or")]];
    },
    loops: false,
  },
];

/** Every data pin's type answers its operations, so none of them contains itself. */
function expectTypesAnswer(links: Link[]) {
  for (const pin of links.flat()) {
    expect(() => [pin.type.toString(), pin.type.variant(), pin.type.hasUnconnectedWildcard()]).not.toThrow();
    expect(typesCompatible(pin.type, pin.type)).toBe(true);
  }
}

describe("links that would make a wildcard's type contain itself", () => {
  it.each(cases)("$name", ({ build, loops }) => {
    const { graph, place } = loopGraph();
    const links = build(place);
    const closing = links.at(-1)!;
    for (const [output, input] of links.slice(0, -1)) expect(graph.connectPins(output, input)).toBe(true);
    expect(pinsCanConnect(...closing)).toBe(!loops);
    expect(graph.connectPins(...closing)).toBe(!loops);
    expect(closing[1].connection().isSome()).toBe(!loops);
    expectTypesAnswer(links);
  });

  // Links read from a file are not checked, so the loop is there; resolving must still end.
  it.each(cases.filter((c) => c.loops))("$name, read unchecked", ({ build }) => {
    const { graph, place } = loopGraph();
    const links = build(place);
    for (const [output, input] of links) appendLink(graph.connections, output.ref, input.ref);
    expect(links.at(-1)![1].connection().isSome()).toBe(true);
    expectTypesAnswer(links);
  });
});
