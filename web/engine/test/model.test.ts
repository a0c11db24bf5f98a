import { ReactiveMap } from "@solid-primitives/map";
import { createMemo, createRoot, createSignal } from "solid-js";
import { describe, expect, it, vi } from "vitest";
import {
  BaseType,
  Core,
  changeInPlace,
  Package,
  Project,
  Some,
  type Option,
  createResourceType,
  defaultMarker,
  nodesInRect,
  commentBoxesInRect,
  parsePinRef,
  types,
  serializeProject,
  createResourceEntry,
  type SourcedResourceType,
} from "../src";
import { chain, countModified, createProbe } from "./support/probe";

describe("project and graph records", () => {
  it("names graphs by their never-reused ids", () => {
    const project = new Project(new Core());
    expect(project.graphs.size).toBe(0);
    project.createGraph();
    const second = project.createGraph();
    expect([...project.graphs.values()].map((g) => g.name)).toEqual(["Graph 0", "Graph 1"]);
    project.graphs.delete(second.id);
    expect(project.createGraph().name).toBe("Graph 2");
    expect(project.name).toBe("New Project");
  });

  it("shares one id counter among nodes, comment boxes and graph variables", () => {
    const { graph, place } = createProbe();
    const node = place("Record");
    const box = graph.createCommentBox({ position: { x: 0, y: 0 }, size: { x: 1, y: 1 }, text: "" });
    const variable = graph.createVariable({ name: "v", type: types.int, value: 0 });
    expect([node.id, box.id, variable]).toEqual([0, 1, 2]);
    expect(box.tint).toBe("#FFF");
    expect(node.state.name).toBe("Record");
  });

  it("starts custom events and structs with one string field", () => {
    const project = new Project(new Core());
    const event = project.createCustomEvent();
    const struct = project.createCustomStruct();
    expect([event.name, struct.name]).toEqual(["Event 0", "Struct 0"]);
    expect(event.fields.map((f) => [f.id, f.name, f.type])).toEqual([[0, "Field 0", types.string]]);
    expect(event.fieldIdCounter).toBe(1);
    expect(Object.keys(struct.fields)).toEqual(["0"]);
    expect(struct.fields["0"]!.name).toBe("Field 0");
    expect(struct.addField()).toBe(1);
    expect(struct.source).toEqual({ variant: "custom", id: 0 });
    struct.editFieldType("1", types.int);
    expect(types.struct(struct).default()).toEqual({ "0": "", "1": 0 });
  });

  it("splits a PinRef at the first two colons only", () => {
    expect(parsePinRef("3:o:a:b")).toEqual({ nodeId: 3, type: "o", ioId: "a:b" });
  });

  it("looks definitions up by package and custom id", () => {
    const core = new Core();
    const pkg = core.registerPackage(() => {
      const p = new Package({ name: "Geo" });
      p.createStruct("Point", (s) => ({ x: s.field("X", types.int) }));
      return p;
    });
    const project = core.project;
    const custom = project.createCustomStruct();
    expect(project.getType("struct", { variant: "package", package: "Geo", name: "Point" }).unwrap()).toBe(pkg.structs.get("Point"));
    expect(project.getType("struct", { variant: "package", package: "Nope", name: "Point" }).isNone()).toBe(true);
    expect(project.getType("struct", { variant: "custom", id: custom.id }).unwrap()).toBe(custom);
    expect(() => project.getType("enum", { variant: "custom", id: 0 })).toThrowError(new Error(""));
  });
});

describe("links", () => {
  it("replaces a data input's link, moves an exec output's link", () => {
    const { graph, place } = createProbe();
    const [a, b, rec] = [place("Number"), place("Number"), place("Record")];
    expect(graph.connectPins(a.output("out")!, rec.input("a")!)).toBe(true);
    expect(graph.connectPins(b.output("out")!, rec.input("a")!)).toBe(true);
    expect([...graph.connections]).toEqual([
      ["0:o:out", []],
      ["1:o:out", ["2:i:a"]],
    ]);

    const [event, x, y] = [place("On Fire"), place("Record"), place("Record")];
    chain(graph, event, "out", x);
    chain(graph, event, "out", y);
    expect(graph.connections.get(`${event.id}:o:out`)).toEqual([`${y.id}:i:exec`]);
  });

  it("lets an exec input take a second link only from the same chain", () => {
    const { graph, place } = createProbe();
    const event = place("On Fire");
    const branch = place("Branch");
    const join = place("Record");
    const other = place("On Fire");
    chain(graph, event, "out", branch);
    chain(graph, branch, "a", join);
    expect(graph.connectPins(branch.output("b")!, join.input("exec")!)).toBe(true);
    expect(graph.connectPins(other.output("out")!, join.input("exec")!)).toBe(false);
    // The head of a chain has no ancestor, so it cannot add a second link either.
    expect(graph.connectPins(event.output("out")!, join.input("exec")!)).toBe(false);
    expect(join.ancestor().unwrap()).toBe(event);
    expect(event.ancestor().isNone()).toBe(true);
  });

  it("answers None for the ancestor of a node on an exec cycle", () => {
    const { graph, place } = createProbe();
    const [a, b] = [place("Record"), place("Record")];
    chain(graph, a, "exec", b);
    chain(graph, b, "exec", a);
    expect(a.ancestor().isNone()).toBe(true);
    expect(b.ancestor().isNone()).toBe(true);
  });

  it("keeps a link to a pin that does not exist yet and applies it once it does", () => {
    const { graph, place } = createProbe();
    const number = place("Number");
    const inputs = place("Inputs", { count: 1 });
    graph.connections.set("0:o:out", Object.freeze([`${inputs.id}:i:in1`]));
    expect(number.output("out")!.variant).toBe("Data");
    inputs.setProperty("count", 2);
    const second = inputs.input("in1") as { connection(): { unwrap(): unknown } };
    expect(second.connection().unwrap()).toBe(number.output("out"));
  });
});

describe("modified events", () => {
  it("are emitted exactly by the edits that remove links or change values", () => {
    const { graph, place } = createProbe();
    const modified = countModified(graph);
    const [number, rec, event] = [place("Number"), place("Record"), place("On Fire")];
    graph.createCommentBox({ position: { x: 0, y: 0 }, size: { x: 10, y: 10 }, text: "" });
    rec.setProperty("x", 1);
    rec.setPosition({ x: 5, y: 5 });
    void graph.rename("Renamed");
    graph.project.createCustomEvent();
    expect(modified.count).toBe(0);

    // [edit, expected count]
    const script: [() => void, number][] = [
      [() => graph.connectPins(number.output("out")!, rec.input("a")!), 1],
      [() => graph.connectPins(event.output("out")!, rec.input("exec")!), 1],
      [() => graph.disconnectPin(rec.input("b")!), 1],
      [() => (rec.input("b") as { setDefaultValue(v: unknown): void }).setDefaultValue(5), 1],
      [() => (rec.input("b") as { setDefaultValue(v: unknown): void }).setDefaultValue(5), 0],
      [() => graph.deleteNode(rec), 4 + 1], // one per pin (exec, a, b, exec out), then one more
    ];
    for (const [edit, expected] of script) {
      modified.reset();
      edit();
      expect(modified.count).toBe(expected);
    }
    expect([...graph.connections.values()].flat()).toEqual([]);
  });

  it("follow variables: made, replaced, deeply changed lists and records, replaced maps and options", () => {
    const { graph } = createProbe();
    const modified = countModified(graph);
    const make = (type: BaseType, value: unknown) => {
      const id = graph.createVariable({ name: "v", type, value });
      return graph.variables.find((v) => v.id === id)!;
    };
    const list = make(types.list(types.int), [1]);
    expect(modified.count).toBe(2);
    const mapVar = make(types.map(types.int), new ReactiveMap());
    const option = make(types.option(types.int), Some(1));
    const inner = { b: 1 };
    make(types.int, { a: inner });
    const number = make(types.int, 1);
    const listId = list.id;
    modified.reset();
    const held = [5];

    // In-place changes go through `changeInPlace`, as the list nodes make them; the value may
    // be reached through the variable or through any other holder of it.
    const script: [string, () => void, number][] = [
      ["push into a list", () => changeInPlace(list.value as number[], (l) => l.push(2)), 1],
      ["change inside a record", () => changeInPlace(inner, (r) => (r.b = 2)), 1],
      ["splice a list in one change", () => changeInPlace(list.value as number[], (l) => l.splice(0, 1)), 1],
      ["set inside a map", () => (mapVar.value as Map<string, number>).set("k", 1), 0],
      ["replace an option", () => (option.value = Some(2)), 1],
      ["replace a value", () => graph.setVariableValue(listId, [3]), 1],
      ["change the type", () => (list.type = types.list(types.string)), 1],
      ["replace a number", () => (number.value = 2), 1],
      ["write the same number", () => (number.value = 2), 0],
      ["replace a number by a list", () => (number.value = held), 1],
      ["push into that list", () => changeInPlace(held, (l) => l.push(6)), 1],
      ["replace the list by a number", () => (number.value = 3), 1],
      ["push into the list no longer held", () => changeInPlace(held, (l) => l.push(7)), 0],
      ["remove it", () => graph.removeVariable(listId), 0],
      ["change a removed one", () => (list.value = [9]), 0],
      ["remove the number", () => graph.removeVariable(number.id), 0],
      ["change the removed number", () => (number.value = 4), 0],
    ];
    for (const [name, edit, expected] of script) {
      modified.reset();
      edit();
      expect(modified.count, name).toBe(expected);
    }
  });
});

describe("a variable's value", () => {
  it("is the object it was given, and a reactive reader sees changes inside it", () => {
    const { graph } = createProbe();
    const list = [{ n: 1 }];
    const id = graph.createVariable({ name: "v", type: types.list(types.int), value: list });
    const variable = graph.variables.find((v) => v.id === id)!;
    expect(variable.value).toBe(list);
    expect((variable.value as typeof list)[0]).toBe(list[0]);
    createRoot((dispose) => {
      const shown = createMemo(() => JSON.stringify(variable.value));
      changeInPlace(list, (held) => held.push({ n: 2 }));
      changeInPlace(list[0]!, (item) => (item.n = 3));
      expect(shown()).toBe('[{"n":3},{"n":2}]');
      dispose();
    });
    expect(variable.value).toBe(list);
  });
});

describe("deleting", () => {
  const measure = () => ({ width: 10, height: 10 });

  it("finds only nodes and boxes wholly inside a rectangle", () => {
    const { graph, place } = createProbe();
    const inside = place("Record");
    inside.setPosition({ x: 5, y: 5 });
    const straddling = place("Record");
    straddling.setPosition({ x: 15, y: 5 });
    const rect = { x: 0, y: 0, width: 20, height: 20 };
    expect(nodesInRect(graph.nodes.values(), rect, measure)).toEqual(new Set([inside]));
    expect(nodesInRect(graph.nodes.values(), rect, () => undefined).size).toBe(0);
    const box = graph.createCommentBox({ position: { x: 1, y: 1 }, size: { x: 19, y: 19 }, text: "" });
    const big = graph.createCommentBox({ position: { x: 1, y: 1 }, size: { x: 20, y: 19 }, text: "" });
    expect(commentBoxesInRect([box, big], rect)).toEqual(new Set([box]));
  });

  it("deletes a comment box with or without the nodes inside", () => {
    const { graph, place } = createProbe();
    const modified = countModified(graph);
    const node = place("Produce");
    node.setPosition({ x: 5, y: 5 });
    const keep = graph.createCommentBox({ position: { x: 0, y: 0 }, size: { x: 50, y: 50 }, text: "" });
    graph.deleteCommentbox(keep, measure);
    expect(modified.count).toBe(1);
    expect(graph.nodes.size).toBe(1);
    const box = graph.createCommentBox({ position: { x: 0, y: 0 }, size: { x: 50, y: 50 }, text: "" });
    graph.deleteCommentbox(box, measure, true);
    expect(graph.nodes.size).toBe(0);
    expect(graph.commentBoxes.size).toBe(0);
    expect(node.disposed).toBe(true);
  });

  it("disposes a graph's nodes with the graph", () => {
    const { graph, place } = createProbe();
    const node = place("Record");
    graph.dispose();
    expect(node.disposed).toBe(true);
  });
});

describe("resources and properties", () => {
  function setUp(available: { id: string; display: string; value: string; formerIds?: string[] }[]) {
    const core = new Core();
    let account!: SourcedResourceType<string>;
    const pkg = core.registerPackage(() => {
      const p = new Package({ name: "Svc" });
      account = p.registerResourceType(createResourceType({ name: "Account", sources: () => available }));
      p.createSchema({
        name: "Use",
        type: "exec",
        properties: {
          account: { name: "Account", resource: account },
          mode: { name: "Mode", source: () => [{ id: "fast", display: "Fast" }] },
        },
        createIO: () => undefined,
        run: () => undefined,
      });
      return p;
    });
    const graph = core.project.createGraph();
    const node = graph.createNode({ schema: pkg.schema("Use")!, position: { x: 0, y: 0 } });
    return { core, account, node, schema: pkg.schema("Use")! };
  }

  it("keeps a sourced type's sources recomputing, owned by a root of their own", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    try {
      const [names, setNames] = createSignal(["a"]);
      let computed = 0;
      const account = createResourceType({
        name: "Account",
        sources: () => {
          computed++;
          return names().map((name) => ({ id: name, display: name, value: name }));
        },
      });
      expect(account.sources().map((source) => source.id)).toEqual(["a"]);
      expect(account.sources().map((source) => source.id)).toEqual(["a"]);
      expect(computed).toBe(1);
      setNames(["a", "b"]);
      expect(account.sources().map((source) => source.id)).toEqual(["a", "b"]);
      expect(warn.mock.calls.flat().join(" ")).not.toMatch(/outside/);
    } finally {
      warn.mockRestore();
    }
  });

  it("gives a new item the first source, or null when there is none", () => {
    const { core, account } = setUp([]);
    expect(core.project.createResource({ type: account, name: "a" })).toEqual({ id: 0, name: "a", sourceId: null });
    const valued = createResourceType({ name: "Key", type: types.string });
    expect(core.project.createResource({ type: valued, name: "k" })).toEqual({ id: 1, name: "k", value: "" });
  });

  it("follows the project's default item for a property on the default marker", () => {
    const sources = [
      { id: "s1", display: "One", value: "first" },
      { id: "s2", display: "Two", value: "second" },
    ];
    const { core, account, node, schema } = setUp(sources);
    const definition = schema.properties.account!;
    expect(node.state.properties.account).toBe(defaultMarker);
    expect((node.getProperty(definition) as Option<unknown>).isNone()).toBe(true);
    const first = core.project.createResource({ type: account, name: "a" });
    const second = core.project.createResource({ type: account, name: "b" });
    (second as { sourceId: string }).sourceId = "s2";
    const entry = core.project.resources.get(account)!;
    expect(entry.default).toBe(first.id);
    expect((node.getProperty(definition) as { unwrap(): unknown }).unwrap()).toBe("first");
    entry.items[1] = { ...second, sourceId: "s2" } as never;
    entry.default = second.id;
    expect((node.getProperty(definition) as { unwrap(): unknown }).unwrap()).toBe("second");
    expect(JSON.stringify(defaultMarker)).toBe('{"default":true}');
  });

  it("resolves an item stored under a source's former id, and writes the source's id for it", () => {
    const { core, account, node, schema } = setUp([
      { id: "u1", display: "One", value: "first", formerIds: ["secret-1"] },
      { id: "u2", display: "Two", value: "second", formerIds: ["secret-2"] },
    ]);
    const read = [
      { id: 0, name: "by former id", sourceId: "secret-2" },
      { id: 1, name: "by id", sourceId: "u1" },
      { id: 2, name: "by nothing known", sourceId: "gone" },
    ];
    core.project.resources.set(account, createResourceEntry(read, 0));
    expect((node.getProperty(schema.properties.account!) as Option<unknown>).unwrap()).toBe("second");
    const written = serializeProject(core.project).resources[0].entry.items;
    expect(written.map((item) => item.sourceId)).toEqual(["u2", "u1", "gone"]);
    // The project itself is left as read until something is saved.
    expect(read[0].sourceId).toBe("secret-2");
  });

  it("gives a choice only while it is among the current choices", () => {
    const { node, schema } = setUp([]);
    const mode = schema.properties.mode!;
    expect(node.getProperty(mode)).toBeUndefined();
    node.setProperty("mode", "fast");
    expect(node.getProperty(mode)).toBe("fast");
    node.setProperty("mode", "slow");
    expect(node.getProperty(mode)).toBeUndefined();
  });
});
