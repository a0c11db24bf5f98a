import type { Graph } from "../model/graph";
import type { Project } from "../model/project";
import { maxIdCounter } from "../util/idCounter";
import type { SerializedGraph, SerializedProject } from "./records";

// A file whose counter is missing or behind the ids it holds would make the next create reuse
// an existing id and replace that item. Each counter is raised past the highest id it counts;
// an id so high that its counter would pass 2^53 − 1 makes the file one the app cannot hold.

function next(counter: number, ids: Iterable<number>, field: string): number {
  let highest = -1;
  for (const id of ids) if (id > highest) highest = id;
  if (highest >= maxIdCounter) throw new Error(`${field} would pass 2^53 − 1: the file holds the id ${highest}`);
  return Math.max(counter, highest + 1);
}

export function raiseCounters(project: Project, record: SerializedProject): void {
  project.graphIdCounter = next(
    project.graphIdCounter,
    record.graphs.map((graph) => graph.id),
    "graphIdCounter",
  );
  project.customEventIdCounter = next(
    project.customEventIdCounter,
    record.customEvents.map((event) => event.id),
    "customEventIdCounter",
  );
  project.customTypeIdCounter = next(
    project.customTypeIdCounter,
    record.customStructs.map((struct) => struct.id),
    "customTypeIdCounter",
  );
  const itemIds = record.resources.flatMap((resource) => resource.entry.items.map((item) => item.id));
  project.idCounter = next(project.idCounter, [...record.variables.map((variable) => variable.id), ...itemIds], "counter");
}

/** Counts every node of the file, also those whose schema is not registered: their links stay. */
export function raiseGraphCounter(graph: Graph, record: SerializedGraph): void {
  const ids = [
    ...Object.keys(record.nodes).map(Number),
    ...record.commentBoxes.flatMap((box) => (box.id === undefined ? [] : [box.id])),
    ...record.variables.map((variable) => variable.id),
  ];
  graph.idCounter = next(graph.idCounter, ids, "nodeIdCounter");
}

export function nextFieldId(counter: number, ids: Iterable<number>): number {
  return next(counter, ids, "fieldIdCounter");
}
