import { ReactiveSet } from "@solid-primitives/set";
import { batch, getListener, untrack } from "solid-js";
import { Maybe, None, Some, type Option } from "../option/option";
import type { Node } from "../model/node";
import { makePinRef, parsePinRef, type PinRef } from "../model/pinRef";
import type { BaseType } from "../types/base";
import { PrimitiveType, type PrimitiveVariant } from "../types/primitive";
import { WatchableFields } from "../util/watchableFields";
import type { WildcardDefaultFollower } from "../wildcard/wildcard";
import { WildcardType } from "../wildcard/wildcardType";
import { connectTypes, disconnectTypes } from "../wildcard/typeConnection";
import { detached } from "../wildcard/detached";
import type { ScopeDefinition } from "./scope";

// Pins are cheap until something needs them to react: their fields become signals on the first
// reactive read. Links are kept without a computation per link: the graph tells an output when
// its entry in the link table changes or when pins it names come or go, and the output works out
// its linked pins again and updates both ends of every link that came or went.

export type Suggestions = () => Promise<string[]> | string[];

function samePins<T>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((pin, index) => pin === b[index]);
}

const mapGet = Map.prototype.get;

abstract class Pin extends WatchableFields {
  private nameValue: string | undefined;
  private refText: PinRef | undefined;

  constructor(
    readonly node: Node,
    readonly id: string,
    name: string | undefined,
  ) {
    super();
    this.nameValue = name;
  }

  protected abstract readonly side: "i" | "o";

  get ref(): PinRef {
    return (this.refText ??= makePinRef(this.node.id, this.side, this.id));
  }
  get name(): string | undefined {
    return this.watched("name", this.nameValue);
  }
  set name(name: string | undefined) {
    this.nameValue = name;
    this.changed("name", name);
  }
}

/** A pin that can end: `dispose` ends its part in links and wildcards. */
abstract class OwnedPin extends Pin {
  private disposed = false;

  protected get isDisposed(): boolean {
    return this.disposed;
  }

  dispose(): void {
    this.disposed = true;
  }
}

/**
 * An output pin. It follows its entry in the graph's link table from the first link stored
 * under it (or the first reactive read of its links) until it ends.
 */
abstract class LinkingOutput extends OwnedPin {
  protected readonly side = "o" as const;
  private following = false;
  /** Input refs of the entry that named no pin of the right kind at the last resolution. */
  private waiting: PinRef[] | undefined;

  constructor(node: Node, id: string, name: string | undefined) {
    super(node, id, name);
  }

  /** Call at the end of a subclass constructor: a link stored before the pin existed takes effect now. */
  protected activateIfLinked(): void {
    if (this.node.graph.connections.peek(this.ref) !== undefined) this.activate();
  }

  protected get isActive(): boolean {
    return this.following;
  }

  /** @internal Starts following the graph's links from this pin. */
  activate(): void {
    if (this.following || this.isDisposed) return;
    this.following = true;
    this.node.graph.followLinks(this as unknown as OutputPin);
    this.resolveLinks();
  }

  /**
   * @internal Works out the linked pins again from the link table and the pins that exist
   * now; called by the graph whenever either may have changed for this output.
   */
  resolveLinks(): void {
    if (!this.following || this.isDisposed) return;
    untrack(() => batch(() => this.apply(this.linkedInputs(true))));
  }

  /** @internal Whether the output's entry names a pin for which the test holds. */
  namesAny(test: (ref: PinRef) => boolean): boolean {
    return this.node.graph.connections.peek(this.ref)?.some(test) ?? false;
  }

  override dispose(): void {
    if (this.isDisposed) return;
    super.dispose();
    if (!this.following) return;
    this.node.graph.unfollowLinks(this as unknown as OutputPin);
    this.stopWaiting();
    untrack(() => batch(() => this.apply([])));
  }

  /**
   * The input pins the entry names, in entry order, each resolved against the graph's nodes
   * as they are now; with `track`, the refs that named no pin the output can link to are
   * registered with the graph, so the output hears when such a pin is made.
   */
  protected linkedInputs(track = false): unknown[] {
    const graph = this.node.graph;
    const list = graph.connections.peek(this.ref);
    if (track) this.stopWaiting();
    if (list === undefined || list.length === 0) return [];
    const pins: unknown[] = [];
    for (const target of list) {
      const { nodeId, type, ioId } = parsePinRef(target);
      if (type !== "i") continue;
      const pin = (mapGet.call(graph.nodes, nodeId) as Node | undefined)?.input(ioId);
      if (pin !== undefined) pins.push(pin);
      if (track && !this.accepts(pin)) (this.waiting ??= []).push(target);
    }
    if (track && this.waiting !== undefined) for (const ref of this.waiting) graph.waitForInput(ref, this as unknown as OutputPin);
    return pins;
  }

  private stopWaiting(): void {
    if (this.waiting === undefined) return;
    for (const ref of this.waiting) this.node.graph.stopWaitingForInput(ref, this as unknown as OutputPin);
    this.waiting = undefined;
  }

  /** Whether a pin can be the input end of a link from this output. */
  protected abstract accepts(pin: InputPin | undefined): boolean;

  /** Brings both ends of every link up to date with the pins now linked. */
  protected abstract apply(pins: unknown[]): void;
}

/** The first linked input when it is of the class the link kind needs. */
function firstOf<P>(pins: unknown[], kind: abstract new (...args: never[]) => P): P | undefined {
  const first = pins[0];
  return first instanceof kind ? first : undefined;
}

function fitsPrimitive(value: unknown, variant: PrimitiveVariant): boolean {
  switch (variant) {
    case "int":
    case "float":
      return typeof value === "number";
    case "string":
      return typeof value === "string";
    case "bool":
      return typeof value === "boolean";
  }
}

export class DataInput<TType extends BaseType = BaseType> extends OwnedPin implements WildcardDefaultFollower {
  readonly variant = "Data" as const;
  protected readonly side = "i" as const;
  fetchSuggestions: Suggestions | undefined;
  /** @internal The type, never subscribing. */
  typeNow: BaseType;
  private defaultNow: unknown;
  private connectionNow: Option<DataOutput> = None;
  /** @internal The same link as a plain field, for runs: they read it often and never track it. */
  linkedOutput: DataOutput | undefined = undefined;
  /** The primitive type the wildcard last resolved to, for a wildcard-typed input. */
  private lastSeenPrimitive: PrimitiveVariant | undefined;

  constructor(args: { node: Node; id: string; name?: string; type: TType; fetchSuggestions?: Suggestions }) {
    super(args.node, args.id, args.name);
    this.fetchSuggestions = args.fetchSuggestions;
    this.typeNow = args.type;
    this.defaultNow = args.type instanceof PrimitiveType ? args.type.default() : null;
    if (args.type instanceof WildcardType) args.type.wildcard.followDefault(this);
  }

  /** The linked output; written by that output. */
  connection(): Option<DataOutput> {
    return this.watched("connection", this.connectionNow);
  }

  get type(): TType {
    return this.watched("type", this.typeNow) as TType;
  }
  set type(type: TType) {
    const previous = this.typeNow;
    this.typeNow = type;
    this.changed("type", type);
    this.connectionNow.value?.relinkTypes(this);
    if (previous instanceof WildcardType && !this.isDisposed) previous.wildcard.unfollowDefault(this);
    if (type instanceof WildcardType && !this.isDisposed) type.wildcard.followDefault(this);
  }
  get defaultValue(): unknown {
    return this.watched("defaultValue", this.defaultNow);
  }
  set defaultValue(value: unknown) {
    this.defaultNow = value;
    this.changed("defaultValue", value);
  }

  /** Sets the default and marks the project modified, unless it already holds this very value. */
  setDefaultValue(value: unknown): void {
    if (this.defaultNow === value) return;
    this.defaultValue = value;
    this.node.graph.project.emit("modified");
  }

  /** @internal Called by the linked output. */
  attach(output: DataOutput): void {
    this.setConnection(Some(output));
  }

  /** @internal Called by an output whose link to this input ended. */
  detach(output: DataOutput): void {
    if (this.connectionNow.value === output) this.setConnection(None);
  }

  override dispose(): void {
    super.dispose();
    const type = this.typeNow;
    if (type instanceof WildcardType) type.wildcard.unfollowDefault(this);
  }

  private setConnection(connection: Option<DataOutput>): void {
    this.connectionNow = connection;
    this.linkedOutput = connection.value ?? undefined;
    // The node's runs worked out their sources from the links they had.
    this.node.runPlan = undefined;
    this.changed("connection", connection);
    this.node.dataInputLinkChanged();
  }

  /**
   * @internal A wildcard-typed input takes a default that fits what the wildcard resolves to.
   * A held default that does not fit a new primitive type (0 for a String) is replaced by that
   * type's default; one that fits (0 from Int to Float) is kept. Inputs of other types never
   * change their default by themselves.
   */
  followWildcardValue(resolved: Option<BaseType>): void {
    if (resolved.isNone()) return;
    const target = resolved.value;
    if (target instanceof PrimitiveType) {
      const variant = target.primitiveVariant();
      if (variant === this.lastSeenPrimitive) return;
      this.lastSeenPrimitive = variant;
      const current = this.defaultValue;
      if (current === null || current === undefined || !fitsPrimitive(current, variant)) {
        this.defaultValue = target.default();
      }
    } else {
      this.lastSeenPrimitive = undefined;
      this.defaultValue = null;
    }
  }
}

interface TypeLink {
  input: DataInput;
  outputType: BaseType;
  inputType: BaseType;
}

export class DataOutput<TType extends BaseType = BaseType> extends LinkingOutput {
  readonly variant = "Data" as const;
  private typeNow: BaseType;
  private linkedNow: DataInput[] = [];
  /** The type pair each link keeps linked, one entry per link (a list can name an input twice). */
  private typeLinks: TypeLink[] | undefined;

  constructor(args: { node: Node; id: string; name?: string; type: TType }) {
    super(args.node, args.id, args.name);
    this.typeNow = args.type;
    this.activateIfLinked();
  }

  /** The linked data inputs, in link order. */
  connections(): DataInput[] {
    if (!this.isActive && getListener() !== null) this.activate();
    return this.isActive
      ? this.watched("connections", this.linkedNow)
      : (this.linkedInputs().filter((pin) => pin instanceof DataInput) as DataInput[]);
  }

  get type(): TType {
    return this.watched("type", this.typeNow) as TType;
  }
  set type(type: TType) {
    this.typeNow = type;
    this.changed("type", type);
    for (const link of this.typeLinks ?? []) this.relink(link);
  }

  /** @internal Links the types again after the input's type was replaced. */
  relinkTypes(input: DataInput): void {
    for (const link of this.typeLinks ?? []) if (link.input === input) this.relink(link);
  }

  private relink(link: TypeLink): void {
    const { outputType, inputType } = link;
    detached(() => disconnectTypes(outputType, inputType));
    link.outputType = this.typeNow;
    link.inputType = link.input.typeNow;
    detached(() => connectTypes(link.outputType, link.inputType));
  }

  protected accepts(pin: InputPin | undefined): boolean {
    return pin instanceof DataInput;
  }

  protected apply(pins: unknown[]): void {
    const next = pins.filter((pin): pin is DataInput => pin instanceof DataInput);
    const previous = this.linkedNow;
    if (samePins(previous, next)) return;
    if (previous.length === 0) {
      // The common case, a first link: nothing to take back.
      this.linkedNow = next;
      this.changed("connections", next);
      for (const input of next) this.link(input);
      return;
    }
    // Count each input's links before and after; a list may name one input twice.
    const change = new Map<DataInput, number>();
    for (const input of previous) change.set(input, (change.get(input) ?? 0) - 1);
    for (const input of next) change.set(input, (change.get(input) ?? 0) + 1);
    for (const [input, count] of change) for (let i = count; i < 0; i++) this.unlink(input);
    this.linkedNow = next;
    this.changed("connections", next);
    for (const [input, count] of change) for (let i = 0; i < count; i++) this.link(input);
  }

  private link(input: DataInput): void {
    input.attach(this);
    const link: TypeLink = { input, outputType: this.typeNow, inputType: input.typeNow };
    (this.typeLinks ??= []).push(link);
    detached(() => connectTypes(link.outputType, link.inputType));
  }

  private unlink(input: DataInput): void {
    const links = this.typeLinks;
    const index = links === undefined ? -1 : links.findLastIndex((link) => link.input === input);
    if (index >= 0) {
      const [link] = links!.splice(index, 1);
      detached(() => disconnectTypes(link!.outputType, link!.inputType));
    }
    input.detach(this);
  }
}

export class ExecInput extends Pin {
  readonly variant = "Exec" as const;
  protected readonly side = "i" as const;
  /** The linked exec outputs; written by those outputs. */
  readonly connections = new ReactiveSet<ExecOutput>();
}

export class ExecOutput extends LinkingOutput {
  readonly variant = "Exec" as const;
  private connectionNow: Option<ExecInput> = None;
  /** @internal The same link as a plain field, for runs: they read it at every hop and never track it. */
  linkedInput: ExecInput | undefined = undefined;

  constructor(args: { node: Node; id: string; name?: string }) {
    super(args.node, args.id, args.name);
    this.activateIfLinked();
  }

  /** The linked exec input. */
  connection(): Option<ExecInput> {
    if (!this.isActive && getListener() !== null) this.activate();
    return this.isActive ? this.watched("connection", this.connectionNow) : Maybe(firstOf(this.linkedInputs(), ExecInput));
  }

  protected accepts(pin: InputPin | undefined): boolean {
    return pin instanceof ExecInput;
  }

  protected apply(pins: unknown[]): void {
    const input = firstOf(pins, ExecInput);
    const attached = this.connectionNow.value ?? undefined;
    if (input === attached) return;
    attached?.connections.delete(this);
    this.linkedInput = input;
    this.connectionNow = Maybe(input);
    this.changed("connection", this.connectionNow);
    input?.connections.add(this);
  }
}

export class ScopeInput extends OwnedPin {
  readonly variant = "Scope" as const;
  protected readonly side = "i" as const;
  private connectionNow: Option<ScopeOutput> = None;

  constructor(args: { node: Node; id: string; name?: string }) {
    super(args.node, args.id, args.name);
  }

  /** The linked scope output; written by that output. */
  connection(): Option<ScopeOutput> {
    return this.watched("connection", this.connectionNow);
  }

  /** The definition of the linked output's scope. */
  scope(): Option<ScopeDefinition> {
    return this.connection().map((output) => output.scope);
  }

  /** @internal */
  attach(output: ScopeOutput): void {
    this.setConnection(Some(output));
  }

  /** @internal */
  detach(output: ScopeOutput): void {
    if (this.connectionNow.value === output) this.setConnection(None);
  }

  private setConnection(connection: Option<ScopeOutput>): void {
    if (connection.eq(this.connectionNow)) return;
    this.connectionNow = connection;
    this.changed("connection", connection);
  }
}

export class ScopeOutput extends LinkingOutput {
  readonly variant = "Scope" as const;
  readonly scope: ScopeDefinition;
  private connectionNow: Option<ScopeInput> = None;

  constructor(args: { node: Node; id: string; name?: string; scope: ScopeDefinition }) {
    super(args.node, args.id, args.name);
    this.scope = args.scope;
    this.activateIfLinked();
  }

  /** The linked scope input. */
  connection(): Option<ScopeInput> {
    if (!this.isActive && getListener() !== null) this.activate();
    return this.isActive ? this.watched("connection", this.connectionNow) : Maybe(firstOf(this.linkedInputs(), ScopeInput));
  }

  protected accepts(pin: InputPin | undefined): boolean {
    return pin instanceof ScopeInput;
  }

  protected apply(pins: unknown[]): void {
    const input = firstOf(pins, ScopeInput);
    const attached = this.connectionNow.value ?? undefined;
    if (input === attached) return;
    attached?.detach(this);
    this.connectionNow = Maybe(input);
    this.changed("connection", this.connectionNow);
    input?.attach(this);
  }
}

export type InputPin = DataInput | ExecInput | ScopeInput;
export type OutputPin = DataOutput | ExecOutput | ScopeOutput;
export type AnyPin = InputPin | OutputPin;
