import { readFileSync } from "node:fs";
import { join } from "node:path";
import { ReactiveMap } from "@solid-primitives/map";
import { describe, expect, it } from "vitest";
import {
  Core,
  Some,
  None,
  customEventsPackage,
  variablesPackage,
  loadProjectText,
  serializeProject,
  serializeValue,
  types,
  type DataInput,
  type WrittenProject,
} from "../src";
import { createFixtureCore } from "./support/fixturePackage";

// The cases edit parsed files freely, deep inside, to make them invalid in one place.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type FileRecord = Record<string, any>;

const fixture = (name: string) => readFileSync(join(__dirname, "fixtures", name), "utf8");

function node(id: number, schema: string, defaultValues: Record<string, unknown> = {}) {
  return { id, name: "", position: [0, 0], schema: { package: "Fixture", id: schema }, defaultValues };
}

/** The smallest valid file: one graph with one event node. */
function minimalFile(): FileRecord {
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
    const withGraph = (change: (graph: FileRecord) => void) => () => {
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
      ["defaults that are a list", withGraph((g) => (g.nodes["0"].defaultValues = ["x"])), /defaultValues/],
      ["defaults that are null", withGraph((g) => (g.nodes["0"].defaultValues = null)), /defaultValues/],
      ["a property marker that is not true", withGraph((g) => (g.nodes["0"].properties = { p: { default: false } }))],
      ["a position with one coordinate", withGraph((g) => (g.nodes["0"].position = [1]))],
      [
        "a link to a node id that is not a number",
        withGraph((g) => (g.connections = [{ from: { node: "a", output: "o" }, to: { node: 0, input: "i" } }])),
      ],
      ["a comment box without a size", withGraph((g) => (g.commentBoxes = [{ position: [0, 0], text: "t" }]))],
      ["a variable of a type that is not a type", withGraph((g) => (g.variables = [{ id: 1, name: "v", value: 1, type: "integer" }]))],
      [
        "a resource item without a name",
        () =>
          JSON.stringify({
            ...minimalFile(),
            resources: [{ type: { pkg: "Fixture", name: "Account" }, entry: { items: [{ id: 0, sourceId: null }] } }],
          }),
      ],
      [
        "a variable of a struct that no package registers",
        () =>
          JSON.stringify({
            ...minimalFile(),
            variables: [
              {
                id: 0,
                name: "v",
                value: {},
                type: { variant: "struct", struct: { variant: "package", package: "Fixture", name: "Nope" } },
              },
            ],
          }),
        /Struct not found!/,
      ],
      ["a node counter above 2^53 − 1", withGraph((g) => (g.nodeIdCounter = 2 ** 53)), /nodeIdCounter/],
      ["a graph counter above 2^53 − 1", () => JSON.stringify({ ...minimalFile(), graphIdCounter: 2 ** 53 }), /graphIdCounter/],
      ["a project counter above 2^53 − 1", () => JSON.stringify({ ...minimalFile(), counter: 2 ** 53 + 2 }), /counter/],
      [
        "a field counter above 2^53 − 1",
        () => JSON.stringify({ ...minimalFile(), customEvents: [{ id: 0, name: "E", fieldIdCounter: 2 ** 53 }] }),
        /fieldIdCounter/,
      ],
      [
        "a node id whose counter would pass 2^53 − 1",
        withGraph((g) => (g.nodes = { [2 ** 53 - 1]: node(2 ** 53 - 1, "Start") })),
        /nodeIdCounter/,
      ],
      [
        "a variable of a custom enum",
        () =>
          JSON.stringify({
            ...minimalFile(),
            variables: [{ id: 0, name: "v", value: {}, type: { variant: "enum", enum: { variant: "custom", id: 0 } } }],
          }),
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

  describe("edge projects read back after one new node", () => {
    const limit = 2 ** 53 - 1;
    const withGraph = (change: (graph: FileRecord) => void) => (file: FileRecord) => change(file.graphs[0]);
    // [case, change to the minimal file, id the new node gets]
    const cases: [string, (file: FileRecord) => void, number][] = [
      ["an int graph variable holding null", withGraph((g) => (g.variables = [{ id: 1, name: "v", value: null, type: "int" }])), 2],
      ["a string project variable holding null", (f) => (f.variables = [{ id: 0, name: "p", value: null, type: "string" }]), 1],
      ["a variable written without its value", withGraph((g) => (g.variables = [{ id: 1, name: "v", type: "int" }])), 2],
      ["a node counter one below the limit", withGraph((g) => (g.nodeIdCounter = limit - 1)), limit - 1],
      [
        "every project counter at the limit",
        (f) => Object.assign(f, { graphIdCounter: limit, customEventIdCounter: limit, customTypeIdCounter: limit, counter: limit }),
        1,
      ],
    ];
    it.each(cases)("%s", async (_, change, newId) => {
      const file = minimalFile();
      change(file);
      const { core, pkg } = await loaded(file);
      const graph = core.project.graphs.get(0)!;
      expect(graph.createNode({ schema: pkg.schema("Start")!, position: { x: 0, y: 0 } }).id).toBe(newId);
      const text = JSON.stringify(serializeProject(core.project));
      const { core: reread } = await loaded(JSON.parse(text));
      expect(JSON.stringify(serializeProject(reread.project))).toBe(text);
    });

    // [what is made, counter field, change to the minimal file, the making]
    const exhausted: [string, string, (file: FileRecord) => void, (core: Core) => unknown][] = [
      [
        "a node",
        "nodeIdCounter",
        withGraph((g) => (g.nodeIdCounter = limit)),
        (c) => c.project.graphs.get(0)!.createNode({ schema: c.schema("Fixture", "Start")!, position: { x: 0, y: 0 } }),
      ],
      ["a graph", "graphIdCounter", (f) => (f.graphIdCounter = limit), (c) => c.project.createGraph()],
      ["a custom event", "customEventIdCounter", (f) => (f.customEventIdCounter = limit), (c) => c.project.createCustomEvent()],
      ["a custom struct", "customTypeIdCounter", (f) => (f.customTypeIdCounter = limit), (c) => c.project.createCustomStruct()],
      [
        "a project variable",
        "counter",
        (f) => (f.counter = limit),
        (c) => c.project.createVariable({ name: "v", type: types.int, value: 0 }),
      ],
      [
        "an event field",
        "fieldIdCounter",
        (f) => (f.customEvents = [{ id: 0, name: "E", fieldIdCounter: limit }]),
        (c) => c.project.customEvents.get(0)!.createField(),
      ],
      [
        "a struct field",
        "fieldIdCounter",
        (f) => (f.customStructs = [{ id: 0, name: "S", fieldIdCounter: limit }]),
        (c) => c.project.customStructs.get(0)!.addField(),
      ],
    ];
    it.each(exhausted)("refuses %s once %s reached the limit, and the project still reads back", async (_, field, change, make) => {
      const file = minimalFile();
      change(file);
      const { core } = await loaded(file);
      const before = JSON.stringify(serializeProject(core.project));
      expect(() => make(core)).toThrow(`No more ids: ${field} has reached 2^53 − 1`);
      expect(JSON.stringify(serializeProject(core.project))).toBe(before);
      const { core: reread } = await loaded(JSON.parse(before));
      expect(JSON.stringify(serializeProject(reread.project))).toBe(before);
    });
  });

  it("reads a choice property stored as a number, and writes it as text", async () => {
    const core = new Core();
    core.registerPackage(variablesPackage);
    core.registerPackage(customEventsPackage);
    const choice = (id: number, pkg: string, schema: string, properties: Record<string, unknown>) => ({
      id,
      name: "",
      position: [0, 0],
      schema: { package: pkg, id: schema },
      defaultValues: {},
      properties,
    });
    const file = {
      graphIdCounter: 1,
      customEventIdCounter: 1,
      customEvents: [{ id: 0, name: "E", fields: [{ id: 0, name: "f", type: "int" }], fieldIdCounter: 1 }],
      counter: 1,
      variables: [{ id: 0, name: "p", value: 1, type: "int" }],
      graphs: [
        {
          id: 0,
          name: "G",
          nodeIdCounter: 5,
          variables: [{ id: 4, name: "g", value: 2, type: "int" }],
          nodes: {
            "0": choice(0, "Variables", "Get Graph Variable", { variable: 4 }),
            "1": choice(1, "Variables", "Set Project Variable", { variable: 0 }),
            "2": choice(2, "Custom Events", "Emit Custom Event", { event: 0 }),
            "3": choice(3, "Custom Events", "Custom Event", { event: "0" }),
          },
        },
      ],
    };
    await loadProjectText(core, JSON.stringify(file));
    const nodes = core.project.graphs.get(0)!.nodes;
    const pinIds = (id: number) => [...nodes.get(id)!.state.inputs, ...nodes.get(id)!.state.outputs].map((pin) => pin.id);
    expect([0, 1, 2, 3].map(pinIds)).toEqual([[""], ["exec", "", "exec"], ["execIn", "0:0", ""], ["", "0:0"]]);
    const written = serializeProject(core.project).graphs[0]!.nodes;
    expect(Object.values(written).map((stored) => Object.values(stored.properties))).toEqual([["4"], ["0"], ["0"], ["0"]]);
  });

  it("raises counters that are behind the ids a file holds, so new items get fresh ids", async () => {
    const file = minimalFile();
    Object.assign(file, {
      graphIdCounter: 0,
      graphs: [
        {
          ...file.graphs[0],
          id: 4,
          nodeIdCounter: 0,
          variables: [{ id: 6, name: "g", value: 1, type: "int" }],
          commentBoxes: [
            { id: 3, position: [0, 0], size: [1, 1], text: "" },
            { position: [0, 0], size: [1, 1], text: "fresh" },
          ],
        },
      ],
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
