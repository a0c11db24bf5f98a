import { ReactiveMap } from "@solid-primitives/map";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import {
  Core,
  DataInput,
  DataOutput,
  WildcardType,
  EnumType,
  FloatType,
  IntType,
  ListType,
  MapType,
  None,
  OptionType,
  PrimitiveType,
  Project,
  Some,
  StringType,
  StructType,
  customEventsPackage,
  jsonPackage,
  jsonType,
  listPackage,
  loadProjectText,
  logicPackage,
  mapPackage,
  serializeProject,
  types,
  utilsPackage,
  variablesPackage,
  type BaseType,
  type CustomStruct,
  type Graph,
  type Node,
  type Schema,
  type StructFields,
} from "../src";
import { isChoiceProperty, isResourceProperty } from "../src/package/properties";

// Random projects built through the model's own operations (the ones the editor calls), with
// random deletions after, are written, read into another core and written again: the two texts
// must be equal, and the reader must take whatever the writer wrote. Every case has its own seed,
// printed when it fails. KESTROLUNE_ROUNDTRIP_CASES sets how many cases run (a long run: 20000),
// KESTROLUNE_ROUNDTRIP_SEED the first seed.

const caseCount = Number(process.env.KESTROLUNE_ROUNDTRIP_CASES ?? 300);
const firstSeed = Number(process.env.KESTROLUNE_ROUNDTRIP_SEED ?? 20261214);

/** A small seeded generator (mulberry32), so a failing case can be run again from its seed. */
class Random {
  private state: number;
  constructor(seed: number) {
    this.state = seed >>> 0;
  }
  next(): number {
    this.state = (this.state + 0x6d2b79f5) >>> 0;
    let t = this.state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  }
  int(below: number): number {
    return Math.floor(this.next() * below);
  }
  chance(p: number): boolean {
    return this.next() < p;
  }
  pick<T>(items: readonly T[]): T {
    return items[this.int(items.length)]!;
  }
}

const texts = ["", "a", "Show", "é ü", '"quoted"', "line\nbreak", "Infinity", "NaN", "null", "{x}", "0:1"];
const floats = [0, 1.5, -0.25, 1e21, 1e-7, 42, Infinity, -Infinity, NaN];
const ints = [0, 1, -7, 2 ** 40, 12, Infinity, NaN];
const mapKeys = ["a", "b", "10", "2", "0", "key with space", "__proto__"];

function randomType(r: Random, structs: readonly CustomStruct[], depth = 0): BaseType {
  const kinds = ["int", "float", "string", "bool", "enum"];
  if (depth < 2) kinds.push("list", "map", "option");
  if (structs.length > 0) kinds.push("struct");
  switch (r.pick(kinds)) {
    case "int":
      return types.int;
    case "float":
      return types.float;
    case "string":
      return types.string;
    case "bool":
      return types.bool;
    case "enum":
      return jsonType();
    case "list":
      return types.list(randomType(r, structs, depth + 1));
    case "map":
      return types.map(randomType(r, structs, depth + 1));
    case "option":
      return types.option(randomType(r, structs, depth + 1));
    default:
      return types.struct(r.pick(structs));
  }
}

function randomValue(r: Random, type: BaseType, depth = 0): unknown {
  if (type instanceof IntType) return r.pick(ints);
  if (type instanceof FloatType) return r.pick(floats);
  if (type instanceof StringType) return r.pick(texts);
  if (type instanceof PrimitiveType) return r.chance(0.5);
  if (type instanceof ListType) return Array.from({ length: depth > 3 ? 0 : r.int(3) }, () => randomValue(r, type.item, depth + 1));
  if (type instanceof MapType) {
    const map = new ReactiveMap<string, unknown>();
    for (let i = depth > 3 ? 0 : r.int(3); i > 0; i--) map.set(r.pick(mapKeys), randomValue(r, type.value, depth + 1));
    return map;
  }
  if (type instanceof OptionType) {
    const inner = r.chance(0.4) || depth > 3 ? None : randomValue(r, type.inner, depth + 1);
    return inner === None ? None : Some(inner);
  }
  if (type instanceof StructType) {
    const value: Record<string, unknown> = {};
    for (const [id, field] of Object.entries(type.struct.fields as StructFields)) {
      Object.defineProperty(value, id, {
        value: randomValue(r, field.type, depth + 1),
        enumerable: true,
        writable: true,
        configurable: true,
      });
    }
    return value;
  }
  if (type instanceof EnumType) {
    const variant = r.pick(depth > 3 ? type.inner.variants.slice(0, 4) : type.inner.variants);
    if (variant.data === null) return { variant: variant.name };
    const data: Record<string, unknown> = {};
    for (const [key, member] of Object.entries(variant.data)) data[key] = randomValue(r, member, depth + 1);
    return { variant: variant.name, data };
  }
  return type.default();
}

/** Property texts a node may be given: templates with placeholders, patterns with named groups. */
const propertyTexts = ["", "Hello {name}, {{x}}!", "{a}{b}{a}", "(?<year>\\d{4})-(?<month>\\d{2})", "([", "plain"];

function addStructs(r: Random, project: Project): void {
  for (let i = r.int(4); i > 0; i--) {
    const struct = project.createCustomStruct();
    if (r.chance(0.3)) struct.name = r.pick(texts);
    for (let f = r.int(3); f > 0; f--) struct.addField();
    // A field names an earlier struct directly, or any struct (itself too) inside a List, Map or
    // Option: the type editor allows no chain that would make a default endless.
    const earlier = [...project.customStructs.values()].filter((other) => other.id < struct.id);
    for (const field of Object.values(struct.fields)) {
      let type = randomType(r, earlier);
      if (r.chance(0.3)) type = types.option(types.struct(r.pick([...project.customStructs.values()])));
      struct.editFieldType(field.id, type);
      if (r.chance(0.2)) field.name = r.pick(texts);
    }
  }
}

function addEvents(r: Random, project: Project): void {
  const structs = [...project.customStructs.values()];
  for (let i = r.int(3); i > 0; i--) {
    const event = project.createCustomEvent();
    for (let f = r.int(3); f > 0; f--) event.createField();
    for (const field of event.fields) {
      event.editFieldType(field.id, randomType(r, structs));
      if (r.chance(0.3)) event.editFieldName(field.id, r.pick(texts));
    }
  }
}

function addVariables(r: Random, owner: Project | Graph, structs: readonly CustomStruct[]): void {
  for (let i = r.int(4); i > 0; i--) {
    const type = randomType(r, structs);
    owner.createVariable({ name: r.pick(texts), type, value: randomValue(r, type) });
  }
}

function addNode(r: Random, graph: Graph, schemas: readonly Schema[]): Node {
  const schema = r.pick(schemas);
  const properties: Record<string, unknown> = {};
  for (const definition of Object.values(schema.properties)) {
    if (isChoiceProperty(definition) || isResourceProperty(definition)) continue;
    if (definition.type instanceof StringType) properties[definition.id] = r.pick(propertyTexts);
  }
  const node = graph.createNode({
    schema,
    position: { x: r.int(2000) - 500, y: r.int(2000) - 500 },
    name: r.chance(0.2) ? r.pick(texts) : undefined,
    properties,
    foldPins: r.chance(0.2),
  });
  for (const definition of Object.values(schema.properties)) {
    if (!isChoiceProperty(definition)) continue;
    const choices = definition.source({ node });
    // Mostly a current choice; sometimes none, or one that no longer exists.
    if (choices.length > 0 && r.chance(0.8)) node.setProperty(definition.id, r.pick(choices).id);
    else if (r.chance(0.3)) node.setProperty(definition.id, "99");
  }
  return node;
}

function holdsWildcard(type: BaseType): boolean {
  if (type instanceof WildcardType) return true;
  if (type instanceof OptionType) return holdsWildcard(type.inner);
  if (type instanceof ListType) return holdsWildcard(type.item);
  if (type instanceof MapType) return holdsWildcard(type.value);
  return false;
}

/**
 * Random links. Wildcard pins are linked to concrete types or to bare wildcards only: a link that
 * makes a wildcard stand for a type around itself (an "Unwrap Option" fed its own output) has no
 * finite type, which is not what these cases are about.
 */
function linkSome(r: Random, graph: Graph): void {
  const nodes = [...graph.nodes.values()];
  const pinType = (pin: unknown) => (pin instanceof DataInput || pin instanceof DataOutput ? pin.type : undefined);
  for (let attempt = nodes.length * 3; attempt > 0; attempt--) {
    const from = r.pick(nodes);
    const to = r.pick(nodes);
    if (from.state.outputs.length === 0 || to.state.inputs.length === 0) continue;
    const output = r.pick(from.state.outputs);
    const input = r.pick(to.state.inputs);
    const types = [pinType(output), pinType(input)];
    const wild = types.filter((type) => type !== undefined && holdsWildcard(type));
    if (wild.length === 2 && !wild.every((type) => type instanceof WildcardType)) continue;
    graph.connectPins(output, input);
  }
}

function setSomeDefaults(r: Random, graph: Graph): void {
  for (const node of graph.nodes.values()) {
    for (const input of node.state.inputs) {
      if (!(input instanceof DataInput) || !r.chance(0.5)) continue;
      const type = input.type;
      if (type.hasUnconnectedWildcard()) {
        // Only package code sets such defaults; options and plain values alike.
        if (r.chance(0.3)) input.setDefaultValue(r.chance(0.5) ? Some(r.pick(ints)) : r.pick(texts));
        continue;
      }
      input.setDefaultValue(randomValue(r, type));
    }
  }
}

function addGraph(r: Random, project: Project, schemas: readonly Schema[]): void {
  const graph = project.createGraph(r.chance(0.3) ? { name: r.pick(texts) } : {});
  addVariables(r, graph, [...project.customStructs.values()]);
  for (let i = r.int(10); i > 0; i--) addNode(r, graph, schemas);
  linkSome(r, graph);
  setSomeDefaults(r, graph);
  for (let i = r.int(3); i > 0; i--) {
    graph.createCommentBox({
      position: { x: r.int(500), y: r.int(500) },
      size: { x: 100 + r.int(400), y: 100 + r.int(400) },
      text: r.pick(texts),
      tint: r.chance(0.5) ? undefined : "#A0C0FF",
    });
  }
}

/** Deletions as the editor makes them: a struct something still uses stays. */
function deleteSome(r: Random, project: Project): void {
  const graphs = [...project.graphs.values()];
  for (const graph of graphs) {
    for (const node of [...graph.nodes.values()]) {
      if (r.chance(0.15)) graph.deleteNode(node);
      else if (r.chance(0.2)) {
        const pins = [...node.state.inputs, ...node.state.outputs];
        if (pins.length > 0) graph.disconnectPin(r.pick(pins));
      }
    }
    for (const box of [...graph.commentBoxes.values()]) if (r.chance(0.3)) graph.deleteCommentbox(box, () => undefined);
    for (const variable of [...graph.variables]) if (r.chance(0.2)) graph.removeVariable(variable.id);
  }
  for (const variable of [...project.variables]) if (r.chance(0.2)) project.removeVariable(variable.id);
  for (const event of [...project.customEvents.values()]) {
    if (r.chance(0.25)) project.customEvents.delete(event.id);
    else if (event.fields.length > 0 && r.chance(0.2)) event.deletePin(r.pick(event.fields).id);
  }
  for (const struct of [...project.customStructs.values()]) {
    const fields = Object.keys(struct.fields);
    if (fields.length > 0 && r.chance(0.2)) struct.removeField(r.pick(fields));
    if (r.chance(0.4)) project.deleteCustomStruct(struct.id);
  }
  if (graphs.length > 1 && r.chance(0.3)) {
    const graph = r.pick(graphs);
    project.graphs.delete(graph.id);
    graph.dispose();
  }
}

function standardCore(): Core {
  const core = new Core();
  for (const factory of [jsonPackage, logicPackage, listPackage, mapPackage, variablesPackage, customEventsPackage, utilsPackage]) {
    core.registerPackage(factory);
  }
  return core;
}

async function buildRandomProject(r: Random, core: Core, schemas: readonly Schema[]): Promise<void> {
  await core.load((c) => new Project(c));
  const project = core.project;
  if (r.chance(0.5)) project.name = r.pick(texts);
  addStructs(r, project);
  addEvents(r, project);
  addVariables(r, project, [...project.customStructs.values()]);
  for (let i = 1 + r.int(3); i > 0; i--) addGraph(r, project, schemas);
  deleteSome(r, project);
}

const textOf = (core: Core) => JSON.stringify(serializeProject(core.project));

/** Where two texts first differ, with a little of each around it. */
function firstDifference(a: string, b: string): string {
  let i = 0;
  while (i < a.length && a[i] === b[i]) i++;
  return `at ${i}:\n  written: …${a.slice(Math.max(0, i - 120), i + 80)}\n  again:   …${b.slice(Math.max(0, i - 120), i + 80)}`;
}

describe(`${caseCount} random projects from seed ${firstSeed}`, () => {
  // The Utils package's start-up timer must not run graphs while they are written.
  beforeAll(() => void vi.useFakeTimers({ toFake: ["setTimeout", "setInterval"] }));
  afterAll(() => void vi.useRealTimers());

  it("are read back as written and written again to the same text", { timeout: 0 }, async () => {
    const writer = standardCore();
    const reader = standardCore();
    const schemas = writer.packages.flatMap((pkg) => [...pkg.schemas.values()]);
    for (let n = 0; n < caseCount; n++) {
      const seed = firstSeed + n;
      const r = new Random(seed);
      await buildRandomProject(r, writer, schemas);
      const written = textOf(writer);
      let notes: string[];
      try {
        notes = await loadProjectText(reader, written);
      } catch (error) {
        throw new Error(`case seed ${seed}: the reader refused what the writer wrote: ${String(error)}`, { cause: error });
      }
      expect(notes, `case seed ${seed}`).toEqual([]);
      const again = textOf(reader);
      if (again !== written) expect.fail(`case seed ${seed}: the text changed ${firstDifference(written, again)}`);

      // A project that an older version left naming structs it no longer holds opens, and from
      // then on reads back as written.
      if (writer.project.customStructs.size > 0 && r.chance(0.3)) {
        writer.project.customStructs.clear();
        const dangling = textOf(writer);
        try {
          await loadProjectText(reader, dangling);
        } catch (error) {
          throw new Error(`case seed ${seed}: a file naming deleted structs was refused: ${String(error)}`, { cause: error });
        }
        const opened = textOf(reader);
        expect(await loadProjectText(reader, opened), `case seed ${seed}`).toEqual([]);
        const reopened = textOf(reader);
        if (reopened !== opened) expect.fail(`case seed ${seed}: the opened text changed ${firstDifference(opened, reopened)}`);
      }
    }
  });
});
