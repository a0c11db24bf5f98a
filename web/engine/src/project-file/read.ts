import { batch, untrack } from "solid-js";
import { PinBudget, PinCountError, type LinkedPinIds } from "../io/pinCount";
import { DataInput } from "../io/pins";
import { CommentBox } from "../model/commentBox";
import { CustomEvent } from "../model/customEvent";
import { CustomStruct } from "../model/customStruct";
import { defaultMarker } from "../model/defaultMarker";
import { Graph } from "../model/graph";
import type { LinkMap } from "../model/links";
import { Node } from "../model/node";
import { makePinRef, type PinRef } from "../model/pinRef";
import { Project } from "../model/project";
import { createResourceEntry, type ResourceItem } from "../model/resources";
import { Variable } from "../model/variable";
import type { Core } from "../package/core";
import { isChoiceProperty } from "../package/properties";
import type { Schema } from "../package/schema";
import { StructField } from "../types/structDefinition";
import { deserializeValue } from "../types/values";
import { nextFieldId, raiseCounters, raiseGraphCounter } from "./counters";
import { budgetCutNote, cutDownNote, holdCountProperties, linksOfPinsKept, wasCutDown } from "./cutDownNodes";
import { readDefaultValue } from "./defaultValues";
import { readProjectType, type ReadNotes } from "./readNotes";
import type {
  SerializedCommentBox,
  SerializedConnection,
  SerializedCustomEvent,
  SerializedCustomStruct,
  SerializedGraph,
  SerializedNode,
  SerializedProject,
  SerializedVariable,
} from "./records";

/**
 * Builds a new project for the core from a checked record; the caller hands it to `core.load`.
 * What the reader had to change to open it goes to `notes`.
 */
export function deserializeProject(core: Core, record: SerializedProject, notes?: ReadNotes): Project {
  const project = new Project(core);
  project.disableSave = true;
  project.name = record.name;
  project.graphIdCounter = record.graphIdCounter;
  project.customTypeIdCounter = record.customTypeIdCounter;

  // Every struct is known before any field type is read, so a field may name a later struct.
  const structs = record.customStructs.map((stored) => {
    const struct = new CustomStruct(stored.id, stored.name, project);
    struct.fieldIdCounter = stored.fieldIdCounter;
    project.customStructs.set(stored.id, struct);
    return struct;
  });
  record.customStructs.forEach((stored, index) => fillCustomStruct(project, structs[index]!, stored, notes));

  project.customEventIdCounter = record.customEventIdCounter;
  for (const stored of record.customEvents) project.customEvents.set(stored.id, deserializeCustomEvent(project, stored, notes));

  project.idCounter = record.counter;
  for (const stored of record.resources) {
    const pkg = core.packages.find((candidate) => candidate.name === stored.type.pkg);
    const type = pkg && [...pkg.resources].find((candidate) => candidate.name === stored.type.name);
    if (type === undefined) continue;
    const items = stored.entry.items.map((item) => ({ ...item }) as ResourceItem);
    project.resources.set(type, createResourceEntry(items, stored.entry.default));
  }

  for (const stored of record.variables) project.variables.push(deserializeVariable(stored, project, notes));
  raiseCounters(project, record);
  // One budget for the whole file: many nodes each within the cap could still ask for millions.
  const budget = new PinBudget();
  for (const stored of record.graphs) project.graphs.set(stored.id, deserializeGraph(project, stored, notes, budget));
  project.disableSave = false;
  return project;
}

/**
 * A new graph of the project. `budget` is what the nodes' stored data may still ask for in all:
 * the file's, shared by its graphs, or the graph's own when it is pasted.
 */
export function deserializeGraph(project: Project, record: SerializedGraph, notes?: ReadNotes, budget = new PinBudget()): Graph {
  const graph = new Graph(record.id, record.name, project);
  graph.idCounter = record.nodeIdCounter;
  for (const stored of record.variables) graph.variables.push(deserializeVariable(stored, graph, notes));
  raiseGraphCounter(graph, record);

  try {
    untrack(() => {
      batch(() => {
        const linked = storedLinksByNode(record.connections);
        const cutDown = new Map<number, Node>();
        for (const [key, stored] of Object.entries(record.nodes)) {
          const read = readNode(graph, stored, linked.get(stored.id), notes, budget);
          if (read === undefined) continue;
          graph.nodes.set(Number(key), read.node);
          if (read.cut) cutDown.set(read.node.id, read.node);
        }
        for (const stored of record.commentBoxes) {
          const box = deserializeCommentBox(graph, stored);
          graph.commentBoxes.set(box.id, box);
        }
        deserializeConnections(linksOfPinsKept(record.connections, cutDown), graph.connections);
      });
      // Links may have resolved wildcards and rebuilt inputs, which start again from their
      // type's default; the stored defaults are set once that has happened.
      batch(() => {
        for (const [key, stored] of Object.entries(record.nodes)) {
          const node = graph.nodes.get(Number(key));
          if (node) applyDefaultValues(node, stored.defaultValues);
        }
      });
    });
  } catch (error) {
    // The nodes built so far already listen for their events.
    graph.dispose();
    throw error;
  }
  return graph;
}

const noLinks: LinkedPinIds = { inputs: new Set(), outputs: new Set() };

/** The pins each node's stored links reach, by node id. */
export function storedLinksByNode(connections: readonly SerializedConnection[]): Map<number, LinkedPinIds> {
  const linked = new Map<number, { inputs: Set<string>; outputs: Set<string> }>();
  const of = (node: number) => {
    let pins = linked.get(node);
    if (pins === undefined) linked.set(node, (pins = { inputs: new Set(), outputs: new Set() }));
    return pins;
  };
  for (const { from, to } of connections) {
    of(from.node).outputs.add(from.output);
    of(to.node).inputs.add(to.input);
  }
  return linked;
}

/**
 * A new node of the graph, or nothing when its schema is not registered. `links` are the pins
 * its stored links reach, so a node whose pins grow with its links makes them. A node whose
 * data asks for more pins than a node may have is cut down to `maxPinCount`, and one whose data
 * asks for more than is left of `budget` to what its links need; either is named in `notes`.
 * Given no notes (a paste), such a node is refused with a `PinCountError`.
 */
export function deserializeNode(
  graph: Graph,
  record: SerializedNode,
  links: LinkedPinIds = noLinks,
  notes?: ReadNotes,
  budget?: PinBudget,
): Node | undefined {
  return readNode(graph, record, links, notes, budget)?.node;
}

function readNode(
  graph: Graph,
  record: SerializedNode,
  links: LinkedPinIds = noLinks,
  notes: ReadNotes | undefined,
  budget: PinBudget | undefined,
): { node: Node; cut: boolean } | undefined {
  const schema = graph.project.core.schema(record.schema.package, record.schema.id);
  if (schema === undefined) return undefined;
  const properties: Record<string, unknown> = {};
  for (const [id, value] of Object.entries(record.properties)) {
    if (typeof value === "object" && value !== null) properties[id] = defaultMarker;
    // A choice is held as its id's text; files may give a numeric id as a number.
    else if (typeof value === "number" && isChoice(schema, id)) properties[id] = String(value);
    else properties[id] = value;
  }
  const node = new Node({
    id: record.id,
    graph,
    schema,
    name: record.name,
    position: record.position,
    properties,
    foldPins: record.foldPins,
    stored: { inputIds: [...Object.keys(record.defaultValues), ...links.inputs], linked: links, budget },
  });
  const kept = node.io.budgetCut;
  const cut = kept !== undefined || wasCutDown(node, record);
  if (cut && notes === undefined) {
    node.dispose();
    throw new PinCountError(node.state.name, node.io.cutDown || kept === undefined ? "node" : "budget");
  }
  if (kept !== undefined) {
    holdCountProperties(node, kept);
    notes!.push(budgetCutNote(node, kept));
  } else if (cut) notes!.push(cutDownNote(node));
  untrack(() => applyDefaultValues(node, record.defaultValues));
  return { node, cut };
}

function isChoice(schema: Schema, id: string): boolean {
  for (const definition of Object.values(schema.properties)) if (definition.id === id) return isChoiceProperty(definition);
  return false;
}

function applyDefaultValues(node: Node, stored: Record<string, unknown>): void {
  for (const input of node.state.inputs) {
    if (input instanceof DataInput && Object.hasOwn(stored, input.id)) {
      input.setDefaultValue(readDefaultValue(stored[input.id], input));
    }
  }
}

/** A new comment box of the graph, under its stored id or, without one, the graph's next id. */
export function deserializeCommentBox(graph: Graph, record: SerializedCommentBox): CommentBox {
  const id = record.id ?? graph.generateId();
  return new CommentBox(id, graph, { position: record.position, size: record.size, text: record.text, tint: record.tint });
}

/** Adds the links to the link map, with node ids mapped through `idMap` where it has them. */
export function deserializeConnections(connections: SerializedConnection[], links: LinkMap, idMap?: Map<number, number>): void {
  // Each output's links are gathered first and stored once, in the order the file gives them.
  const added = new Map<PinRef, PinRef[]>();
  for (const { from, to } of connections) {
    const fromId = idMap?.get(from.node) ?? from.node;
    const toId = idMap?.get(to.node) ?? to.node;
    const output = makePinRef(fromId, "o", from.output);
    const inputs = added.get(output);
    if (inputs === undefined) added.set(output, [makePinRef(toId, "i", to.input)]);
    else inputs.push(makePinRef(toId, "i", to.input));
  }
  batch(() => {
    for (const [output, inputs] of added) {
      const existing = links.peek(output);
      links.set(output, Object.freeze(existing === undefined ? inputs : [...existing, ...inputs]));
    }
  });
}

export function deserializeVariable(record: SerializedVariable, owner: Project | Graph, notes?: ReadNotes): Variable {
  const project = owner instanceof Project ? owner : owner.project;
  const describe = () =>
    owner instanceof Project ? `The project variable "${record.name}"` : `The variable "${record.name}" of the graph "${owner.name}"`;
  const { type, replaced } = readProjectType(project, record.type, notes, { describe, holdsValue: true });
  // A struct that gained a field since the value was saved takes that field's default.
  const value = replaced ? type.default() : deserializeValue(record.value, type, { missingField: "default" });
  return new Variable(record.id, { name: record.name, type, value }, owner);
}

export function deserializeCustomEvent(project: Project, record: SerializedCustomEvent, notes?: ReadNotes): CustomEvent {
  const event = new CustomEvent(record.id, record.name, project);
  event.fieldIdCounter = nextFieldId(
    record.fieldIdCounter,
    record.fields.map((field) => field.id),
  );
  event.fields = record.fields.map((field) => ({
    id: field.id,
    name: field.name,
    type: readProjectType(project, field.type, notes, { describe: () => `The field "${field.name}" of the event "${record.name}"` }).type,
  }));
  return event;
}

export function deserializeCustomStruct(project: Project, record: SerializedCustomStruct, notes?: ReadNotes): CustomStruct {
  const struct = new CustomStruct(record.id, record.name, project);
  fillCustomStruct(project, struct, record, notes);
  return struct;
}

function fillCustomStruct(project: Project, struct: CustomStruct, record: SerializedCustomStruct, notes: ReadNotes | undefined): void {
  const fields: Record<string, StructField> = {};
  for (const stored of record.fields) {
    const describe = () => `The field "${stored.name ?? stored.id}" of the struct "${record.name}"`;
    const { type } = readProjectType(project, stored.type, notes, { describe });
    // A field stored without a name has none.
    fields[stored.id] = new StructField(stored.name as string, type);
  }
  struct.fields = fields;
  struct.fieldIdCounter = nextFieldId(record.fieldIdCounter, record.fields.map((field) => Number(field.id)).filter(Number.isInteger));
}
