import { DataInput, ExecInput, type OutputPin, type ScopeInput } from "../io/pins";
import type { CommentBox } from "../model/commentBox";
import type { CustomEvent } from "../model/customEvent";
import type { CustomStruct } from "../model/customStruct";
import { defaultMarker } from "../model/defaultMarker";
import type { Graph } from "../model/graph";
import type { LinkMap } from "../model/links";
import type { Node } from "../model/node";
import { parsePinRef } from "../model/pinRef";
import type { Project } from "../model/project";
import type { ResourceItem } from "../model/resources";
import { findSource, type ResourceType } from "../package/resourceType";
import type { Variable } from "../model/variable";
import { serializeValue } from "../types/values";
import { writeDefaultValue } from "./defaultValues";
import type {
  WrittenCommentBox,
  WrittenConnection,
  WrittenCustomEvent,
  WrittenCustomStruct,
  WrittenGraph,
  WrittenNode,
  WrittenProject,
  WrittenResource,
  WrittenVariable,
} from "./records";

// Keys are written in a fixed order; files are compared and merged as text.

export function serializeProject(project: Project): WrittenProject {
  const resources: WrittenResource[] = [];
  for (const [type, entry] of project.resources) {
    resources.push({
      type: { pkg: type.package?.name ?? "", name: type.name },
      entry: { items: entry.items.map((item) => writtenItem(type, item)), default: entry.default },
    });
  }
  return {
    name: project.name,
    graphIdCounter: project.graphIdCounter,
    graphs: [...project.graphs.values()].map(serializeGraph),
    customEventIdCounter: project.customEventIdCounter,
    customEvents: [...project.customEvents.values()].map(serializeCustomEvent),
    customTypeIdCounter: project.customTypeIdCounter,
    customStructs: [...project.customStructs.values()].map(serializeCustomStruct),
    counter: project.idCounter,
    resources,
    variables: project.variables.map(serializeVariable),
  };
}

/** An item as written: one that names a source by a former id is written with the source's id. */
function writtenItem(type: ResourceType, item: ResourceItem): ResourceItem {
  if (type.sources === undefined || item.sourceId === undefined) return { ...item };
  return { ...item, sourceId: findSource(type.sources(), item.sourceId)?.id ?? item.sourceId };
}

export function serializeGraph(graph: Graph): WrittenGraph {
  const nodes: Record<string, WrittenNode> = {};
  const ids = [...graph.nodes.keys()].sort((a, b) => a - b);
  for (const id of ids) nodes[String(id)] = serializeNode(graph.nodes.get(id)!);
  return {
    id: graph.id,
    name: graph.name,
    nodeIdCounter: graph.idCounter,
    nodes,
    commentBoxes: [...graph.commentBoxes.values()].map(serializeCommentBox),
    variables: graph.variables.map(serializeVariable),
    connections: serializeConnections(graph.connections),
  };
}

export function serializeNode(node: Node): WrittenNode {
  const defaultValues: Record<string, unknown> = {};
  for (const input of node.state.inputs) {
    if (input instanceof DataInput) defaultValues[input.id] = writeDefaultValue(input);
  }
  const properties: Record<string, unknown> = {};
  for (const [id, value] of Object.entries(node.state.properties)) {
    properties[id] = value === defaultMarker ? { default: true } : value;
  }
  const { x, y } = node.state.position;
  return {
    id: node.id,
    name: node.state.name,
    position: [x, y],
    schema: { package: node.schema.package.name, id: node.schema.name },
    defaultValues,
    properties,
    foldPins: node.state.foldPins,
  };
}

export function serializeCommentBox(box: CommentBox): WrittenCommentBox {
  return {
    id: box.id,
    position: [box.position.x, box.position.y],
    size: { x: box.size.x, y: box.size.y },
    text: box.text,
    tint: box.tint,
  };
}

export function serializeVariable(variable: Variable): WrittenVariable {
  return {
    id: variable.id,
    name: variable.name,
    // A struct that gained a field since the value was made writes that field's default. The
    // key is always written: a value with no JSON form (an int variable holding null) is null.
    value: serializeValue(variable.value, variable.type, { missingField: "default" }) ?? null,
    type: variable.type.serialize(),
  };
}

export function serializeCustomEvent(event: CustomEvent): WrittenCustomEvent {
  return {
    id: event.id,
    name: event.name,
    fields: event.fields.map((field) => ({ id: field.id, name: field.name, type: field.type.serialize() })),
    fieldIdCounter: event.fieldIdCounter,
  };
}

export function serializeCustomStruct(struct: CustomStruct): WrittenCustomStruct {
  const fields = Object.values(struct.fields).sort((a, b) => Number(a.id) - Number(b.id));
  return {
    id: struct.id,
    name: struct.name,
    fields: fields.map((field) => ({ name: field.name, id: field.id, type: field.type.serialize() })),
    fieldIdCounter: struct.fieldIdCounter,
  };
}

/** Every entry of the link map, also those whose nodes are gone (unregistered schemas). */
export function serializeConnections(links: LinkMap): WrittenConnection[] {
  const out: WrittenConnection[] = [];
  for (const [outputRef, inputs] of links) {
    const from = parsePinRef(outputRef);
    if (from.type === "i") continue;
    for (const inputRef of inputs) {
      const to = parsePinRef(inputRef);
      out.push({ from: { node: from.nodeId, output: from.ioId }, to: { node: to.nodeId, input: to.ioId } });
    }
  }
  return out;
}

/** The links among a set of nodes, by the inputs of each node in node and pin order. */
export function serializeLinks(nodes: Iterable<Node>): WrittenConnection[] {
  const set = new Set(nodes);
  const out: WrittenConnection[] = [];
  for (const node of set) {
    for (const input of node.state.inputs) {
      const outputs: OutputPin[] = input instanceof ExecInput ? [...input.connections] : linkedOutput(input);
      for (const output of outputs) {
        if (!set.has(output.node)) continue;
        out.push({ from: { node: output.node.id, output: output.id }, to: { node: node.id, input: input.id } });
      }
    }
  }
  return out;
}

function linkedOutput(input: DataInput | ScopeInput): OutputPin[] {
  const linked: OutputPin | null = input.connection().toNullable();
  return linked === null ? [] : [linked];
}
