import { describe, expect, it } from "vitest";
import { Core, listPackage, maxPinCount, projectPinBudget, serializeProject, type KeyValueStore } from "@kestrolune/engine";
import { loadStoredProject } from "../src/app/startupProject";

function memoryStore(initial: Record<string, string>, failOn?: (key: string) => boolean) {
  const data = new Map(Object.entries(initial));
  const store: KeyValueStore = {
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => {
      if (failOn?.(key)) throw new Error("quota exceeded");
      data.set(key, value);
    },
    removeItem: (key) => void data.delete(key),
    keys: () => [...data.keys()],
  };
  return { data, store };
}

const at = () => new Date("2026-12-13T10:00:00.000Z");
const later = () => new Date("2026-12-14T10:00:00.000Z");
const unreadableKeys = (data: Map<string, string>) => [...data.keys()].filter((key) => key.startsWith("project-unreadable-"));

describe("loading the autosaved project at start-up", () => {
  it("loads a stored project and leaves the stored keys alone", async () => {
    const source = new Core();
    source.project.name = "Show";
    source.project.createGraph({ name: "Intro" });
    const { data, store } = memoryStore({ project: JSON.stringify(serializeProject(source.project)), currentProjectUrl: '"/p.json"' });
    const core = new Core();
    expect(await loadStoredProject(core, store, at)).toEqual({ kind: "loaded", notes: [] });
    expect(core.project.name).toBe("Show");
    expect([...core.project.graphs.values()].map((g) => g.name)).toEqual(["Intro"]);
    expect(data.get("currentProjectUrl")).toBe('"/p.json"');
  });

  const listCreate = (id: number, number: number) => ({
    id,
    name: "",
    position: [0, 0],
    schema: { package: "List", id: "List Create" },
    defaultValues: {},
    properties: { number },
  });
  /** List Create nodes at the cap each, as many as the budget of the whole project takes, and one more. */
  const pastBudget = Array.from({ length: Math.floor(projectPinBudget / (maxPinCount - 1)) + 1 }, (_, id) => listCreate(id, maxPinCount));

  it.each([
    { name: "a node past the cap", nodes: [listCreate(0, 50_000_000)], cut: 0, kept: maxPinCount },
    { name: "nodes past the budget", nodes: pastBudget, cut: pastBudget.length - 1, kept: 1 },
  ])("stores a project it had to cut down ($name) as it now is, so the next start opens it unchanged", async ({ nodes, cut, kept }) => {
    const graph = {
      id: 0,
      name: "G",
      nodeIdCounter: nodes.length,
      nodes: Object.fromEntries(nodes.map((node) => [String(node.id), node])),
    };
    const { data, store } = memoryStore({ project: JSON.stringify({ name: "Huge", graphIdCounter: 1, graphs: [graph] }) });
    const withList = () => {
      const core = new Core();
      core.registerPackage(listPackage);
      return core;
    };
    const outcome = await loadStoredProject(withList(), store, at);
    expect(outcome).toMatchObject({
      kind: "loaded",
      notes: [expect.stringContaining(`The node "List Create" (id ${cut}) in the graph "G"`)],
    });
    expect(JSON.parse(data.get("project")!).graphs[0].nodes[String(cut)].properties).toEqual({ number: kept });
    expect(await loadStoredProject(withList(), store, later)).toEqual({ kind: "loaded", notes: [] });
  });

  it("starts at once with a new project when nothing is stored", async () => {
    const core = new Core();
    expect(await loadStoredProject(core, memoryStore({}).store, at)).toEqual({ kind: "none" });
    expect(core.project.name).toBe("New Project");
  });

  it("a remembered path without a stored project is forgotten, so a plain save cannot write the empty project there", async () => {
    const { data, store } = memoryStore({ currentProjectUrl: '"/big.json"' });
    expect(await loadStoredProject(new Core(), store, at)).toEqual({ kind: "none" });
    expect(data.has("currentProjectUrl")).toBe(false);
  });

  const unknownNode = JSON.stringify({
    name: "Needs a package",
    graphIdCounter: 1,
    graphs: [
      {
        id: 0,
        name: "G",
        nodeIdCounter: 1,
        nodes: [
          { id: 0, name: "x", position: { x: 0, y: 0 }, schema: { package: "Missing", id: "Nope" }, defaultValues: {}, properties: {} },
        ],
        commentBoxes: [],
        connections: {},
      },
    ],
    customEventIdCounter: 0,
    customEvents: [],
    counter: 0,
    resources: [],
    variables: [],
  });

  it.each([
    ["is not JSON", "{ broken"],
    ["fails the check", JSON.stringify({ graphs: "no" })],
    ["fails to build", unknownNode],
  ])("a stored project that %s is set aside, with an empty project and no remembered path", async (_what, text) => {
    const { data, store } = memoryStore({ project: text, currentProjectUrl: '"/p.json"' });
    const core = new Core();
    const outcome = await loadStoredProject(core, store, at);
    expect(outcome).toMatchObject({ kind: "rescued", key: "project-unreadable-2026-12-13T10:00:00.000Z" });
    expect(data.get("project-unreadable-2026-12-13T10:00:00.000Z")).toBe(text);
    expect(data.has("currentProjectUrl")).toBe(false);
    expect(core.project.graphs.size).toBe(0);
    expect(core.project.disableSave).toBe(false);
    // The empty project is stored in its place, so the next start is a clean one.
    expect(data.get("project")).toBe(JSON.stringify(serializeProject(core.project)));
    expect(await loadStoredProject(new Core(), store, later)).toEqual({ kind: "loaded", notes: [] });
    expect(unreadableKeys(data)).toEqual(["project-unreadable-2026-12-13T10:00:00.000Z"]);
  });

  it("sets a text aside once however often it comes back, and a different text beside it", async () => {
    const { data, store } = memoryStore({});
    for (const [text, when] of [
      ["{ broken", at],
      ["{ broken", later],
      ["{ other", later],
    ] as const) {
      data.set("project", text);
      await loadStoredProject(new Core(), store, when);
    }
    expect(unreadableKeys(data)).toEqual(["project-unreadable-2026-12-13T10:00:00.000Z", "project-unreadable-2026-12-14T10:00:00.000Z"]);
    expect(unreadableKeys(data).map((key) => data.get(key))).toEqual(["{ broken", "{ other"]);
  });

  it("when the bad text cannot be set aside, saving stays off so it is not overwritten", async () => {
    const { data, store } = memoryStore({ project: "{ broken" }, (key) => key.startsWith("project-unreadable-"));
    const core = new Core();
    expect(await loadStoredProject(core, store, at)).toMatchObject({ kind: "unrescuable" });
    expect(core.project.disableSave).toBe(true);
    expect(data.get("project")).toBe("{ broken");
  });
});
