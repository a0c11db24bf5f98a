import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  asSelection,
  copyToClipboard,
  deserializeClipboardItem,
  graphClipboardItem,
  pasteGraph,
  pasteSelection,
  readClipboard,
  selectionClipboardItem,
  serializeClipboardItem,
  type Graph,
  type Node,
} from "../src";
import { createFixtureCore } from "./support/fixturePackage";

/** A stand-in for the system clipboard. */
let clipboardText = "previous";
beforeEach(() => {
  clipboardText = "previous";
  Object.defineProperty(globalThis, "navigator", {
    configurable: true,
    value: {
      clipboard: {
        readText: async () => clipboardText,
        writeText: async (text: string) => void (clipboardText = text),
      },
    },
  });
});
afterEach(() => {
  Reflect.deleteProperty(globalThis, "navigator");
});

/** Start -> Show (exec), Start.value -> Colon's "0:1" input, Show -> Pick (exec). */
function threeLinkedNodes() {
  const { core, pkg } = createFixtureCore();
  const graph = core.project.createGraph();
  const at = (schema: string, x: number, y: number) => graph.createNode({ schema: pkg.schema(schema)!, position: { x, y } });
  const start = at("Start", 10, 40);
  const show = at("Show", 30, 20);
  const colon = at("Colon", 50, 60);
  graph.connectPins(start.output("out")!, show.input("exec")!);
  graph.connectPins(start.output("value")!, colon.input("0:1")!);
  graph.connectPins(show.output("exec")!, colon.input("exec")!);
  return { core, graph, start, show, colon };
}

function linksOf(graph: Graph): string[] {
  return [...graph.connections].flatMap(([from, to]) => to.map((input) => `${from} -> ${input}`));
}

async function copyAndRead(item: Parameters<typeof copyToClipboard>[0]) {
  await copyToClipboard(item);
  return asSelection(deserializeClipboardItem(await readClipboard()))!;
}

describe("clipboard", () => {
  it("copies the links among the chosen nodes only, and pastes them under new ids", async () => {
    const { graph, start, show, colon } = threeLinkedNodes();
    const before = linksOf(graph);
    const item = selectionClipboardItem({ nodes: [show, colon], commentBoxes: [] });
    expect(item).toMatchObject({
      origin: [30, 20],
      connections: [{ from: { node: show.id, output: "exec" }, to: { node: colon.id, input: "exec" } }],
    });

    const selection = await copyAndRead(item);
    const pasted = pasteSelection(graph, selection, { x: 100, y: 100 });

    const [newShow, newColon] = pasted.nodes as [Node, Node];
    expect(new Set([newShow.id, newColon.id, start.id, show.id, colon.id]).size).toBe(5);
    expect(newShow.state.position).toEqual({ x: 100, y: 100 });
    expect(newColon.state.position).toEqual({ x: 120, y: 140 });
    expect(linksOf(graph)).toEqual([...before, `${newShow.id}:o:exec -> ${newColon.id}:i:exec`]);
    expect(newColon.input("exec")!.variant).toBe("Exec");
    expect([...(newColon.input("exec") as { connections: Set<unknown> }).connections]).toEqual([newShow.output("exec")]);
  });

  it("pastes a comment box under a new id, with the nodes it was copied with", async () => {
    const { graph, show } = threeLinkedNodes();
    const box = graph.createCommentBox({ position: { x: 0, y: 0 }, size: { x: 100, y: 100 }, text: "box" });
    const selection = await copyAndRead(selectionClipboardItem({ nodes: [], commentBoxes: [box], takenAlong: [show] }));
    expect(selection.origin).toEqual({ x: 0, y: 0 });
    const pasted = pasteSelection(graph, selection, { x: 5, y: 5 });
    expect(pasted.commentBoxes[0]!.id).not.toBe(box.id);
    expect(pasted.commentBoxes[0]!.position).toEqual({ x: 5, y: 5 });
    expect(pasted.nodes[0]!.state.position).toEqual({ x: 35, y: 25 });
  });

  it("carries Latin-1 text and fails to copy anything above it", async () => {
    const { show, colon } = threeLinkedNodes();
    show.state.name = "Café é";
    const selection = await copyAndRead(selectionClipboardItem({ nodes: [show], commentBoxes: [] }));
    expect(selection.nodes[0]!.name).toBe("Café é");

    clipboardText = "previous";
    colon.state.name = "Price €";
    await expect(copyToClipboard(selectionClipboardItem({ nodes: [colon], commentBoxes: [] }))).rejects.toThrow();
    expect(clipboardText).toBe("previous");
  });

  it("pastes a copied graph under the project's next graph id, links included", async () => {
    const { core, graph } = threeLinkedNodes();
    await copyToClipboard(graphClipboardItem(graph));
    const item = deserializeClipboardItem(await readClipboard());
    if (item.type !== "graph") throw new Error(item.type);
    const pasted = pasteGraph(core.project, item.graph);
    expect(pasted.id).toBe(graph.id + 1);
    expect([...core.project.graphs.keys()]).toEqual([graph.id, pasted.id]);
    expect(linksOf(pasted)).toEqual(linksOf(graph));
    expect(pasted.nodes.get(2)!.input("0:1")!).not.toBe(graph.nodes.get(2)!.input("0:1"));
  });

  it("reads a node item as a selection at the node's position", () => {
    const text = serializeClipboardItem({
      type: "node",
      node: {
        id: 3,
        name: "n",
        position: [7, 8],
        schema: { package: "Fixture", id: "Show" },
        defaultValues: {},
        properties: {},
        foldPins: false,
      },
    });
    expect(asSelection(deserializeClipboardItem(text))).toMatchObject({ type: "selection", origin: { x: 7, y: 8 }, nodes: [{ id: 3 }] });
  });

  it.each([
    ["text that is not Base64", "not base64!"],
    ["Base64 of text that is not JSON", btoa("{nope")],
    ["JSON that is not an item", btoa(JSON.stringify({ type: "selection", nodes: [] }))],
    ["an item of an unknown kind", btoa(JSON.stringify({ type: "tab" }))],
  ])("refuses %s", (_, text) => {
    expect(() => deserializeClipboardItem(text)).toThrow();
  });
});
