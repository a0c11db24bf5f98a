import type { Graph } from "../model/graph";
import type { Project } from "../model/project";
import type { SerializedGraph, SerializedProject } from "./records";

// A file whose counter is missing or behind the ids it holds would make the next create reuse
// an existing id and replace that item. Each counter is raised past the highest id it counts.

function next(counter: number, ids: Iterable<number>): number {
  let highest = -1;
  for (const id of ids) if (id > highest) highest = id;
  return Math.max(counter, highest + 1);
}

export function raiseCounters(project: Project, record: SerializedProject): void {
  project.graphIdCounter = next(project.graphIdCounter, record.graphs.map((graph) => graph.id));
  project.customEventIdCounter = next(project.customEventIdCounter, record.customEvents.map((event) => event.id));
  project.customTypeIdCounter = next(project.customTypeIdCounter, record.customStructs.map((struct) => struct.id));
  const itemIds = record.resources.flatMap((resource) => resource.entry.items.map((item) => item.id));
  project.idCounter = next(project.idCounter, [...record.variables.map((variable) => variable.id), ...itemIds]);
}

/** Counts every node of the file, also those whose schema is not registered: their links stay. */
export function raiseGraphCounter(graph: Graph, record: SerializedGraph): void {
  const ids = [
    ...Object.keys(record.nodes).map(Number),
    ...record.commentBoxes.flatMap((box) => (box.id === undefined ? [] : [box.id])),
    ...record.variables.map((variable) => variable.id),
  ];
  graph.idCounter = next(graph.idCounter, ids);
}

export function nextFieldId(counter: number, ids: Iterable<number>): number {
  return next(counter, ids);
}
