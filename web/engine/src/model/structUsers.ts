import type { BaseType } from "../types/base";
import { ListType } from "../types/list";
import { MapType } from "../types/map";
import { OptionType } from "../types/option";
import { StructType } from "../types/struct";
import type { Struct } from "../types/structDefinition";
import type { Project } from "./project";

/** Whether the type is the struct, or holds it in an Option, List or Map. */
export function typeUsesStruct(type: BaseType, struct: Struct): boolean {
  if (type instanceof StructType) return type.struct === struct;
  if (type instanceof OptionType) return typeUsesStruct(type.inner, struct);
  if (type instanceof ListType) return typeUsesStruct(type.item, struct);
  if (type instanceof MapType) return typeUsesStruct(type.value, struct);
  return false;
}

/**
 * The first thing of the project whose type names the struct (a project or graph variable, a
 * custom event's field, another struct's field), described for the user; undefined when nothing
 * does. A struct that is still used cannot be deleted: the project file could not name its type.
 */
export function firstStructUser(project: Project, struct: Struct): string | undefined {
  for (const variable of project.variables) {
    if (typeUsesStruct(variable.type, struct)) return `the project variable "${variable.name}"`;
  }
  for (const graph of project.graphs.values()) {
    for (const variable of graph.variables) {
      if (typeUsesStruct(variable.type, struct)) return `the variable "${variable.name}" of the graph "${graph.name}"`;
    }
  }
  for (const event of project.customEvents.values()) {
    for (const field of event.fields) {
      if (typeUsesStruct(field.type, struct)) return `the field "${field.name}" of the event "${event.name}"`;
    }
  }
  for (const other of project.customStructs.values()) {
    if (other === struct) continue;
    for (const field of Object.values(other.fields)) {
      if (typeUsesStruct(field.type, struct)) return `the field "${field.name || field.id}" of the struct "${other.name}"`;
    }
  }
  return undefined;
}
