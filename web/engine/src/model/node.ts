import { batch, createComputed, createSignal, untrack, type Signal } from "solid-js";
import { ExecutionContext } from "../execution/executionContext";
import type { RunPlan } from "../execution/runPlan";
import { IOBuilder } from "../io/ioBuilder";
import type { StoredPins } from "../io/pinCount";
import { ExecInput, ScopeInput, type InputPin, type OutputPin } from "../io/pins";
import { Maybe, None, type Option } from "../option/option";
import {
  boundedPropertyValue,
  isChoiceProperty,
  isResourceProperty,
  type ChoicePropertyDefinition,
  type PropertyDefinition,
  type ResourcePropertyDefinition,
  type ValuePropertyDefinition,
} from "../package/properties";
import { findSource, type ResourceType, type SourcedResourceType, type ValuedResourceType } from "../package/resourceType";
import type { NodeConfigContext, Schema } from "../package/schema";
import type { BaseType, ValueOf } from "../types/base";
import { Disposable } from "../util/disposable";
import { createOwnRoot, type OwnRoot } from "../util/root";
import { defaultMarker } from "./defaultMarker";
import type { Graph } from "./graph";
import { registerEventRoads } from "./nodeEvents";
import { NodeStateRecord, type NodeState } from "./nodeState";
import type { XY } from "./xy";

export interface GetProperty {
  <T extends BaseType>(definition: ValuePropertyDefinition<T>): ValueOf<T>;
  (definition: ChoicePropertyDefinition): string | undefined;
  <V>(definition: ResourcePropertyDefinition<SourcedResourceType<V>>): Option<V>;
  <T extends BaseType>(definition: ResourcePropertyDefinition<ValuedResourceType<T>>): Option<ValueOf<T>>;
  (definition: PropertyDefinition): unknown;
}

export interface NodeArgs {
  id: number;
  graph: Graph;
  schema: Schema;
  position: XY;
  name?: string;
  properties?: Record<string, unknown>;
  foldPins?: boolean;
  /**
   * For a node read from a file or the clipboard: the inputs it held (its stored defaults) or was
   * linked at, the pins its links reach and the read's budget. Its first build may read them to
   * make those pins again.
   */
  stored?: StoredPins;
}

function initialProperties(schema: Schema, given: Record<string, unknown> | undefined): Record<string, unknown> {
  const properties: Record<string, unknown> = {};
  for (const definition of Object.values(schema.properties)) {
    const id = definition.id;
    const value = given !== undefined && Object.hasOwn(given, id) ? given[id] : undefined;
    if (isResourceProperty(definition)) properties[id] = value ?? defaultMarker;
    else if (isChoiceProperty(definition)) {
      if (value !== undefined) properties[id] = value;
    } else properties[id] = boundedPropertyValue(definition, value ?? definition.default ?? definition.type.default());
  }
  return properties;
}

function findPin<P extends { id: string }>(pins: readonly P[], id: string): P | undefined {
  for (const pin of pins) if (pin.id === id) return pin;
  return undefined;
}

export type { NodeState } from "./nodeState";

export class Node extends Disposable {
  readonly state: NodeState;
  private readonly record: NodeStateRecord;
  /** The builder of the latest build of the pins. */
  io!: IOBuilder;
  /** What the schema's `createIO` returned in the latest build that did not fail. */
  ioReturn: unknown = undefined;
  readonly id: number;
  readonly graph: Graph;
  readonly schema: Schema;
  /** @internal What runs need to know of the schema, read for every node of every run. */
  readonly runKind: "pure" | "event" | "other";
  /** @internal What runs work out from the pins once; dropped when the pins or their links change. */
  runPlan: RunPlan | undefined = undefined;
  /** @internal The most values a run started here has written by the time its root returned. */
  runDataPairs: number | undefined = undefined;
  /** The node's reactive work; none when its pins depend on nothing that can change. */
  private root: OwnRoot | undefined = createOwnRoot();
  /** Handed to the first build only. */
  private stored: StoredPins | undefined;
  /** Made by the first reader of `watchDataInputLinks`. */
  private dataInputLinks: Signal<undefined> | undefined;

  constructor(args: NodeArgs) {
    super();
    this.id = args.id;
    this.graph = args.graph;
    this.schema = args.schema;
    const schema = args.schema;
    this.runKind = schema.type === "pure" ? "pure" : schema.event !== undefined || schema.type === "event" ? "event" : "other";
    this.record = new NodeStateRecord({
      name: args.name || args.schema.name,
      position: args.position,
      properties: initialProperties(args.schema, args.properties),
      foldPins: args.foldPins ?? false,
    });
    this.state = this.record;
    this.stored = args.stored;
    // Deleting the node, or disposing its graph, ends it.
    this.graph.adoptNode(this);
    this.graph.project.core.noteNewNode(this);
    const root = this.root!;
    root.run(() => createComputed(() => this.build()));
    root.run(() => registerEventRoads(this, (value) => new ExecutionContext(this).run(value)));
    // Most schemas declare fixed pins: a build that read nothing reactive never runs again,
    // and a root with nothing else in it has nothing to keep.
    if (root.isInert()) {
      root.dispose();
      this.root = undefined;
    }
  }

  /** Ends the node's own work first, then runs the dispose listeners. */
  override dispose(): void {
    if (this.disposed) return;
    this.graph.releaseNode(this);
    this.release();
    super.dispose();
  }

  /** What `createIO`, listeners and event-name callbacks read the node's configuration through. */
  get configContext(): NodeConfigContext {
    return { getProperty: this.getProperty, graph: this.graph };
  }

  input(id: string): InputPin | undefined {
    return findPin(this.state.inputs, id);
  }

  output(id: string): OutputPin | undefined {
    return findPin(this.state.outputs, id);
  }

  setPosition(position: XY): void {
    this.state.position = position;
  }

  setProperty(id: string, value: unknown): void {
    const definition = Object.values(this.schema.properties).find((candidate) => candidate.id === id);
    this.record.setProperty(id, definition === undefined ? value : boundedPropertyValue(definition, value));
  }

  readonly getProperty: GetProperty = ((definition: PropertyDefinition): unknown => {
    const stored = this.record.property(definition.id!);
    if (isResourceProperty(definition)) return this.resourceValue(definition.resource, stored);
    if (isChoiceProperty(definition)) {
      const choices = definition.source({ node: this });
      return choices.some((choice) => choice.id === stored) ? stored : undefined;
    }
    return stored;
  }) as GetProperty;

  /**
   * The node at the head of this node's exec chain, following the first linked exec input or
   * the linked scope input upwards. A chain that runs into a cycle has no head: None.
   */
  ancestor(): Option<Node> {
    const seen = new Set<Node>([this]);
    let head: Node | undefined;
    for (let parent = this.chainParent(); parent !== undefined; parent = parent.chainParent()) {
      if (seen.has(parent)) return None;
      seen.add(parent);
      head = parent;
    }
    return Maybe(head);
  }

  /**
   * Subscribes a reactive reader to every link change of the node's data inputs: one signal
   * for all of them, where reading each input's `connection` would make one per input.
   */
  watchDataInputLinks(): void {
    (this.dataInputLinks ??= createSignal(undefined, { equals: false }))[0]();
  }

  /** @internal Called by a data input of the node whose link changed. */
  dataInputLinkChanged(): void {
    this.dataInputLinks?.[1](undefined);
  }

  /** Installs a finished build's pins; pins the build dropped lose their links and end. */
  updateIO(io: IOBuilder): void {
    untrack(() =>
      batch(() => {
        const previous = this.io;
        if (previous) {
          for (const [id, wildcard] of previous.wildcards) {
            if (io.wildcards.get(id) !== wildcard) wildcard.dispose();
          }
        }
        const before = this.state.inputs;
        const dropped: InputPin[] = [];
        for (const pin of before) {
          if (io.inputs.includes(pin)) continue;
          dropped.push(pin);
          this.graph.disconnectPin(pin);
          if (!(pin instanceof ExecInput)) pin.dispose();
        }
        // The builder's lists are finished; the state shares them.
        this.state.inputs = io.inputs;
        for (const pin of this.state.outputs) {
          if (io.outputs.includes(pin)) continue;
          this.graph.disconnectPin(pin);
          pin.dispose();
        }
        this.state.outputs = io.outputs;
        const added = io.inputs.filter((pin) => !before.includes(pin));
        this.graph.inputsChanged(this, added, dropped);
      }),
    );
  }

  private build(): void {
    const io = new IOBuilder(
      this,
      untrack(() => this.io),
      this.stored,
    );
    this.stored = undefined;
    try {
      this.ioReturn = this.schema.createIO({ io, properties: this.schema.properties, ctx: this.configContext, graph: this.graph });
    } catch (error) {
      console.error(error);
    }
    this.updateIO(io);
    this.io = io;
    this.runPlan = undefined;
  }

  private chainParent(): Node | undefined {
    for (const pin of this.state.inputs) {
      if (pin instanceof ExecInput) {
        const first = pin.connections.values().next();
        if (!first.done) return first.value.node;
      } else if (pin instanceof ScopeInput) {
        const linked = pin.connection();
        if (linked.isSome()) return linked.value.node;
      }
    }
    return undefined;
  }

  private resourceValue(resource: ResourceType, stored: unknown): Option<unknown> {
    const entry = this.graph.project.resources.get(resource);
    if (entry === undefined) return None;
    const itemId = stored === defaultMarker ? entry.default : stored;
    const item = entry.items.find((candidate) => candidate.id === itemId);
    if (item === undefined) return None;
    if ("value" in item) return Maybe(item.value);
    if (resource.sources === undefined) return None;
    return Maybe(findSource(resource.sources(), item.sourceId)?.value);
  }

  private release(): void {
    this.root?.dispose();
    for (const pin of [...this.state.inputs, ...this.state.outputs]) {
      if (!(pin instanceof ExecInput)) pin.dispose();
    }
    for (const wildcard of this.io?.wildcards.values() ?? []) wildcard.dispose();
  }
}
