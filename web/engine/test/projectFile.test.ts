import { readFileSync } from "node:fs";
import { join } from "node:path";
import { ReactiveMap } from "@solid-primitives/map";
import { describe, expect, it } from "vitest";
import {
  Some,
  None,
  loadProjectText,
  serializeProject,
  serializeValue,
  types,
  type Core,
  type DataInput,
  type WrittenProject,
} from "../src";
import { createFixtureCore } from "./support/fixturePackage";

const fixture = (name: string) => readFileSync(join(__dirname, "fixtures", name), "utf8");

function node(id: number, schema: string, defaultValues: Record<string, unknown> = {}) {
  return { id, name: "", position: [0, 0], schema: { package: "Fixture", id: schema }, defaultValues };
}

/** The smallest valid file: one graph with one event node. */
function minimalFile(): Record<string, any> {
  return { graphIdCounter: 1, graphs: [{ id: 0, name: "G", nodeIdCounter: 1, nodes: { "0": node(0, "Start") } }] };
}

async function loaded(file: unknown) {
  const fixtureCore = createFixtureCore();
  await loadProjectText(fixtureCore.core, JSON.stringify(file));
  return fixtureCore;
}

function saveAndReload(core: Core): Promise<ReturnType<typeof createFixtureCore>> {
  return loaded(JSON.parse(JSON.stringify(serializeProject(core.project))));
}

const input = (core: Core, nodeId: number, pinId: string) =>
  core.project.graphs.values().next().value!.nodes.get(nodeId)!.input(pinId) as DataInput;

describe("project file", () => {
  it("reads the kitchen-sink file and writes it back as the golden file", async () => {
    const { core } = await loaded(JSON.parse(fixture("kitchen-sink.json")));
    const text = JSON.stringify(serializeProject(core.project), null, 4);
    expect(text + "\n").toBe(fixture("kitchen-sink.golden.json"));
  });

  it("fills what a minimal file leaves out", async () => {
    const { core } = await loaded(minimalFile());
    const written = serializeProject(core.project);
    expect(written).toMatchObject({
      name: "New Project",
      customEventIdCounter: 0,
      customEvents: [],
      customTypeIdCounter: 0,
      customStructs: [],
      counter: 0,
      resources: [],
      variables: [],
    });
    expect(written.graphs[0]).toMatchObject({ commentBoxes: [], variables: [], connections: [] });
    expect(core.project.disableSave).toBe(false);
  });

  describe("refuses a file that is not a project, and keeps the current one", () => {
    const withGraph = (change: (graph: Record<string, any>) => void) => () => {
      const file = minimalFile();
      change(file.graphs[0]);
      return JSON.stringify(file);
    };
    const cases: [string, () => string, RegExp?][] = [
      ["text that is not JSON", () => "{ graphs: ", /JSON/],
      ["a missing graph counter", () => JSON.stringify({ graphs: [] })],
      ["a graph counter that is not an integer", () => JSON.stringify({ ...minimalFile(), graphIdCounter: 1.5 })],
      ["a graph id that is not an integer", withGraph((g) => (g.id = "3.5"))],
      ["a graph id that is not a number", withGraph((g) => (g.id = "x"))],
      ["a node id written as a string", withGraph((g) => (g.nodes["0"].id = "0"))],
      ["a node key that differs from its id", withGraph((g) => (g.nodes = { "1": g.nodes["0"] }))],
      ["a property that is a list", withGraph((g) => (g.nodes["0"].properties = { p: [1] }))],
      ["a property marker that is not true", withGraph((g) => (g.nodes["0"].properties = { p: { default: false } }))],
      ["a position with one coordinate", withGraph((g) => (g.nodes["0"].position = [1]))],
      ["a link to a node id that is not a number", withGraph((g) => (g.connections = [{ from: { node: "a", output: "o" }, to: { node: 0, input: "i" } }]))],
      ["a comment box without a size", withGraph((g) => (g.commentBoxes = [{ position: [0, 0], text: "t" }]))],
      ["a variable of a type that is not a type", withGraph((g) => (g.variables = [{ id: 1, name: "v", value: 1, type: "integer" }]))],
      ["a resource item without a name", () => JSON.stringify({ ...minimalFile(), resources: [{ type: { pkg: "Fixture", name: "Account" }, entry: { items: [{ id: 0, sourceId: null }] } }] })],
      [
        "a variable of a struct that no package registers",
        () => JSON.stringify({ ...minimalFile(), variables: [{ id: 0, name: "v", value: {}, type: { variant: "struct", struct: { variant: "package", package: "Fixture", name: "Nope" } } }] }),
        /Struct not found!/,
      ],
      [
        "a variable of a custom enum",
        () => JSON.stringify({ ...minimalFile(), variables: [{ id: 0, name: "v", value: {}, type: { variant: "enum", enum: { variant: "custom", id: 0 } } }] }),
      ],
    ];
    it.each(cases)("%s", async (_, text, message) => {
      const { core, pkg } = await loaded(JSON.parse(fixture("kitchen-sink.json")));
      const project = core.project;
      const before = JSON.stringify(serializeProject(project));
      const startNodes = [...core.eventNodeMappings.get(pkg)!.get("start")!];

      const loading = loadProjectText(core, text());
      await (message ? expect(loading).rejects.toThrow(message) : expect(loading).rejects.toThrow());

      expect(core.project).toBe(project);
      expect(JSON.stringify(serializeProject(core.project))).toBe(before);
      expect([...core.eventNodeMappings.get(pkg)!.get("start")!]).toEqual(startNodes);
      expect(core.eventNodeMappings.get(pkg)!.size).toBe(1);
    });
  });

  describe("struct values made before a field was added", () => {
    async function projectWithStale() {
      const { core } = await loaded(minimalFile());
      const struct = core.project.createCustomStruct(); // field 0: string
      const type = types.struct(struct);
      core.project.createVariable({ name: "v", type, value: { "0": "kept" } });
      struct.addField(); // field 1: string, which the value lacks
      struct.editFieldType(1, types.list(types.int));
      return { core, type };
    }

    it("save with the new field's default and read it back filled", async () => {
      const { core, type } = await projectWithStale();
      // The plain value conversion keeps refusing such a value.
      expect(() => serializeValue(core.project.variables[0]!.value, type)).toThrow("Field 1 not found in data.");
      const written = serializeProject(core.project);
      expect(written.variables[0]!.value).toEqual({ "0": "kept", "1": [] });

      const file: WrittenProject = JSON.parse(JSON.stringify(written));
      delete (file.variables[0]!.value as Record<string, unknown>)["1"];
      const { core: reread } = await loaded(file);
      expect(reread.project.variables[0]!.value).toEqual({ "0": "kept", "1": [] });
    });
  });

  describe("default values of inputs", () => {
    it("keep non-primitive defaults through a save and a load", async () => {
      const file = minimalFile();
      file.graphs[0].nodes["1"] = node(1, "Pick");
      file.graphs[0].nodeIdCounter = 2;
      const { core } = await loaded(file);
      input(core, 1, "color").setDefaultValue({ variant: "Tags", data: { tags: new ReactiveMap([["a", "x"]]) } });
      input(core, 1, "maybe").setDefaultValue(Some(3));

      const written = serializeProject(core.project);
      expect(written.graphs[0]!.nodes["1"]!.defaultValues).toEqual({ color: { variant: "Tags", data: { tags: { a: "x" } } }, maybe: 3 });

      const { core: reread } = await saveAndReload(core);
      const color = input(reread, 1, "color").defaultValue as { variant: string; data: { tags: Map<string, string> } };
      expect(color.variant).toBe("Tags");
      expect([...color.data.tags]).toEqual([["a", "x"]]);
      expect(input(reread, 1, "maybe").defaultValue).toEqual(Some(3));
    });

    it.each([
      ["null stays null", null, null, null],
      ["a value that does not fit its type is kept as held", { variant: "Nope" }, { variant: "Nope" }, { variant: "Nope" }],
      ["a primitive is written unchanged", 5, 5, 5],
    ])("%s", async (_, held, expectedJson, expectedRead) => {
      const file = minimalFile();
      file.graphs[0].nodes["1"] = node(1, "Pick", { color: held });
      file.graphs[0].nodeIdCounter = 2;
      const { core } = await loaded(file);
      expect(input(core, 1, "color").defaultValue).toEqual(expectedRead);
      expect(serializeProject(core.project).graphs[0]!.nodes["1"]!.defaultValues.color).toEqual(expectedJson);
    });

    it("reads a wildcard input's default by the type its links resolved", async () => {
      const file = minimalFile();
      Object.assign(file.graphs[0].nodes, {
        "1": node(1, "Pick"),
        "2": node(2, "Echo", { in: { variant: "Custom", data: { hex: "#f00" } } }),
      });
      file.graphs[0].nodeIdCounter = 3;
      file.graphs[0].connections = [{ from: { node: 1, output: "colorOut" }, to: { node: 2, input: "in" } }];
      const { core } = await loaded(file);
      expect(input(core, 2, "in").type.toString()).toBe("Wildcard(Enum(Color))");
      expect(input(core, 2, "in").defaultValue).toEqual({ variant: "Custom", data: { hex: "#f00" } });
      expect(input(core, 1, "maybe").defaultValue).toBe(null);
      expect(input(core, 1, "maybe").defaultValue).not.toBe(None);
    });
  });

  it("raises counters that are behind the ids a file holds, so new items get fresh ids", async () => {
    const file = minimalFile();
    Object.assign(file, {
      graphIdCounter: 0,
      graphs: [{ ...file.graphs[0], id: 4, nodeIdCounter: 0, variables: [{ id: 6, name: "g", value: 1, type: "int" }], commentBoxes: [{ id: 3, position: [0, 0], size: [1, 1], text: "" }, { position: [0, 0], size: [1, 1], text: "fresh" }] }],
      customEvents: [{ id: 2, name: "E", fields: [{ id: 5, name: "f", type: "int" }] }],
      customStructs: [{ id: 1, name: "S", fields: [{ id: "7", type: "int" }] }],
      variables: [{ id: 9, name: "p", value: 1, type: "int" }],
      resources: [{ type: { pkg: "Fixture", name: "Account" }, entry: { items: [{ id: 11, name: "a", sourceId: "a" }] } }],
    });
    const { core } = await loaded(file);
    const project = core.project;
    const graph = project.graphs.get(4)!;
    expect([...graph.commentBoxes.keys()]).toEqual([3, 7]);
    expect(graph.generateId()).toBe(8);
    expect(project.createGraph().id).toBe(5);
    expect(project.createCustomEvent().id).toBe(3);
    expect(project.createCustomStruct().id).toBe(2);
    expect(project.createVariable({ name: "q", type: types.int, value: 0 })).toBe(12);
    expect(project.customEvents.get(2)!.createField().id).toBe(6);
    expect(project.customStructs.get(1)!.addField()).toBe(8);
  });
});
