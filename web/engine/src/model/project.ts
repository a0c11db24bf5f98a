import { ReactiveMap } from "@solid-primitives/map";
import { createSignal, type Accessor, type Setter } from "solid-js";
import { createMutable } from "solid-js/store";
import { Maybe, None, type Option } from "../option/option";
import type { Core } from "../package/core";
import type { ResourceType } from "../package/resourceType";
import type { BaseType } from "../types/base";
import type { Enum } from "../types/enumDefinition";
import type { Struct } from "../types/structDefinition";
import type { DefinitionRef } from "../types/typeRef";
import { createEventBus, type EventBus } from "../util/eventBus";
import { counterAfter } from "../util/idCounter";
import { CustomEvent } from "./customEvent";
import { CustomStruct } from "./customStruct";
import { Graph } from "./graph";
import { firstStructUser } from "./structUsers";
import { createResourceEntry, type ResourceEntry, type ResourceItem } from "./resources";
import { removeListedVariable, setListedVariableValue, Variable } from "./variable";

export type ProjectEvent = "modified";

export class Project {
  readonly graphs = new ReactiveMap<number, Graph>();
  readonly customEvents = new ReactiveMap<number, CustomEvent>();
  readonly customStructs = new ReactiveMap<number, CustomStruct>();
  readonly resources = new ReactiveMap<ResourceType, ResourceEntry>();
  readonly variables: Variable[] = createMutable<Variable[]>([]);
  readonly events: EventBus<ProjectEvent> = createEventBus();
  graphIdCounter = 0;
  customEventIdCounter = 0;
  customTypeIdCounter = 0;
  /** Shared by project variables and resource items. */
  idCounter = 0;
  private readonly nameField: [Accessor<string>, Setter<string>] = createSignal("New Project");
  private readonly disableSaveField: [Accessor<boolean>, Setter<boolean>] = createSignal(false);

  constructor(readonly core: Core) {}

  get name(): string {
    return this.nameField[0]();
  }
  set name(name: string) {
    this.nameField[1](name);
  }
  /** True while the project is being loaded; the autosave reads it. */
  get disableSave(): boolean {
    return this.disableSaveField[0]();
  }
  set disableSave(value: boolean) {
    this.disableSaveField[1](value);
  }

  generateGraphId(): number {
    const id = this.graphIdCounter;
    this.graphIdCounter = counterAfter(id, "graphIdCounter");
    return id;
  }
  generateCustomEventId(): number {
    const id = this.customEventIdCounter;
    this.customEventIdCounter = counterAfter(id, "customEventIdCounter");
    return id;
  }
  generateCustomTypeId(): number {
    const id = this.customTypeIdCounter;
    this.customTypeIdCounter = counterAfter(id, "customTypeIdCounter");
    return id;
  }
  generateId(): number {
    const id = this.idCounter;
    this.idCounter = counterAfter(id, "counter");
    return id;
  }

  createGraph(overrides: { id?: number; name?: string } = {}): Graph {
    const id = overrides.id ?? this.generateGraphId();
    const graph = new Graph(id, overrides.name ?? `Graph ${id}`, this);
    this.graphs.set(id, graph);
    return graph;
  }

  createCustomEvent(): CustomEvent {
    const id = this.generateCustomEventId();
    const event = new CustomEvent(id, `Event ${id}`, this);
    this.customEvents.set(id, event);
    return event;
  }

  createCustomStruct(): CustomStruct {
    const id = this.generateCustomTypeId();
    const struct = new CustomStruct(id, `Struct ${id}`, this);
    this.customStructs.set(id, struct);
    return struct;
  }

  /**
   * Deletes the custom struct unless something else of the project still uses it (a struct's
   * fields may name the struct itself). Answers that first user when it refuses, undefined when
   * the struct is gone: a saved type must never name a struct the project does not hold.
   */
  deleteCustomStruct(id: number): string | undefined {
    const struct = this.customStructs.get(id);
    if (struct === undefined) return undefined;
    const user = firstStructUser(this, struct);
    if (user === undefined) this.customStructs.delete(id);
    return user;
  }

  createResource(args: { type: ResourceType; name: string }): ResourceItem {
    const id = this.generateId();
    const { type, name } = args;
    const item: ResourceItem =
      type.sources !== undefined ? { id, name, sourceId: type.sources()[0]?.id ?? null } : { id, name, value: type.type.default() };
    const entry = this.resources.get(type);
    if (entry) entry.items.push(item);
    else this.resources.set(type, createResourceEntry([item], id));
    return item;
  }

  createVariable(args: { name: string; type: BaseType; value: unknown }): number {
    const id = this.generateId();
    this.variables.push(new Variable(id, args, this));
    return id;
  }

  setVariableValue(id: number, value: unknown): void {
    setListedVariableValue(this.variables, id, value);
  }

  removeVariable(id: number): void {
    removeListedVariable(this.variables, id);
  }

  getType(kind: "struct" | "enum", reference: DefinitionRef): Option<Struct | Enum> {
    if (reference.variant === "custom") {
      // There are no custom enums.
      if (kind === "enum") throw new Error("");
      return Maybe(this.customStructs.get(reference.id));
    }
    const pkg = this.core.packages.find((candidate) => candidate.name === reference.package);
    if (pkg === undefined) return None;
    return Maybe<Struct | Enum>(kind === "struct" ? pkg.structs.get(reference.name) : pkg.enums.get(reference.name));
  }

  emit(event: ProjectEvent): void {
    this.events.emit(event);
  }

  /** Ends every graph's nodes and every variable, so nothing of this project reacts any more. */
  dispose(): void {
    for (const graph of this.graphs.values()) graph.dispose();
    for (const variable of this.variables) variable.dispose();
  }
}
