import { ReactiveSet } from "@solid-primitives/set";
import { createComputed, getListener, onCleanup, untrack } from "solid-js";
import { Maybe, None, Some, type Option } from "../option/option";
import type { Node } from "../model/node";
import { makePinRef, parsePinRef, type PinRef } from "../model/pinRef";
import type { BaseType } from "../types/base";
import { PrimitiveType, type PrimitiveVariant } from "../types/primitive";
import { LazySignal } from "../util/lazySignal";
import { createOwnRoot, type OwnRoot } from "../util/root";
import type { WildcardDefaultFollower } from "../wildcard/wildcard";
import { WildcardType } from "../wildcard/wildcardType";
import { connectTypes, disconnectTypes } from "../wildcard/connectTypes";
import { detached } from "../wildcard/detached";
import type { ScopeDefinition } from "./scope";

// Pins are cheap until something needs them to react: their fields become signals on the first
// reactive read, and an output starts following the graph's link table only once a link from it
// is stored (the graph tells it) or something watches its links. Until then every view is worked
// out from the table on each read, which gives the same answers.

export type Suggestions = () => Promise<string[]> | string[];

function samePins<T>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((pin, index) => pin === b[index]);
}

function sameOption<T>(a: Option<T>, b: Option<T>): boolean {
  return a.eq(b);
}

const mapGet = Map.prototype.get;

/**
 * The input pins linked from an output, resolved against the node's graph at every read. A
 * following output learns of changes to its own entry from the graph; what a reactive reader
 * subscribes to here is the linked nodes' pin lists, and a node that does not exist yet.
 */
function linkedInputs(output: LinkingOutput): unknown[] {
  const graph = output.node.graph;
  const list = graph.connections.peek(output.ref);
  if (list === undefined || list.length === 0) return [];
  const pins: unknown[] = [];
  for (const target of list) {
    const { nodeId, type, ioId } = parsePinRef(target);
    if (type !== "i") continue;
    const node = (mapGet.call(graph.nodes, nodeId) as Node | undefined) ?? graph.nodes.get(nodeId);
    const pin = node?.input(ioId);
    if (pin !== undefined) pins.push(pin);
  }
  return pins;
}

function linkedDataInputs(output: DataOutput): DataInput[] {
  return linkedInputs(output).filter((pin): pin is DataInput => pin instanceof DataInput);
}

/** The first linked input when it is of the class the link kind needs. */
function firstOf<P>(pins: unknown[], kind: abstract new (...args: never[]) => P): P | undefined {
  const first = pins[0];
  return first instanceof kind ? first : undefined;
}

abstract class Pin {
  private readonly nameField: LazySignal<string | undefined>;
  private refText: PinRef | undefined;

  constructor(
    readonly node: Node,
    readonly id: string,
    name: string | undefined,
  ) {
    this.nameField = new LazySignal(name);
  }

  protected abstract readonly side: "i" | "o";

  get ref(): PinRef {
    return (this.refText ??= makePinRef(this.node.id, this.side, this.id));
  }
  get name(): string | undefined {
    return this.nameField.get();
  }
  set name(name: string | undefined) {
    this.nameField.set(name);
  }
}

/** A pin with reactive work of its own, made when first needed and ended by `dispose`. */
abstract class OwnedPin extends Pin {
  private root: OwnRoot | undefined;
  private disposed = false;

  protected get isDisposed(): boolean {
    return this.disposed;
  }

  /** Ends the pin's reactive work. */
  dispose(): void {
    this.disposed = true;
    this.root?.dispose();
    this.root = undefined;
  }

  /** Runs fn in the pin's own root, unless the pin has ended; false then. */
  protected withinRoot(fn: () => void): boolean {
    if (this.disposed) return false;
    (this.root ??= createOwnRoot()).run(fn);
    return true;
  }
}

/** An output pin; the graph activates it when it stores a link from it. */
abstract class LinkingOutput extends OwnedPin {
  protected readonly side = "o" as const;
  /** Changes with every change of this output's entry in the link table, once the pin follows it. */
  private linkEntry: LazySignal<number> | undefined;

  constructor(node: Node, id: string, name: string | undefined) {
    super(node, id, name);
  }

  /** Call at the end of a subclass constructor: a link stored before the pin existed takes effect now. */
  protected activateIfLinked(): void {
    if (this.node.graph.connections.peek(this.ref) !== undefined) this.activate();
  }

  /** @internal Starts following the graph's links from this pin; called by the graph when it stores one. */
  activate(): void {
    if (this.linkEntry !== undefined) return;
    this.linkEntry = new LazySignal(0);
    this.node.graph.followLinks(this as unknown as OutputPin);
    if (!this.withinRoot(() => this.follow())) this.stopFollowing();
  }

  /** @internal Called by the graph after this output's entry in the link table changed. */
  linksChanged(): void {
    this.linkEntry?.set(this.linkEntry.peek() + 1);
  }

  override dispose(): void {
    super.dispose();
    this.stopFollowing();
  }

  private stopFollowing(): void {
    this.node.graph.unfollowLinks(this as unknown as OutputPin);
  }

  protected get isActive(): boolean {
    return this.linkEntry !== undefined;
  }

  /** The linked input pins; inside a following computation, subscribed to everything they depend on. */
  protected linkedNow(): unknown[] {
    this.linkEntry?.get();
    return linkedInputs(this);
  }

  /** The reactive work that keeps the linked inputs' side of each link up to date. */
  protected abstract follow(): void;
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
  /** @internal */
  readonly typeField: LazySignal<BaseType>;
  private readonly defaultField: LazySignal<unknown>;
  private readonly connectionField = new LazySignal<Option<DataOutput>>(None);
  /** The primitive type the wildcard last resolved to, for a wildcard-typed input. */
  private lastSeenPrimitive: PrimitiveVariant | undefined;

  constructor(args: { node: Node; id: string; name?: string; type: TType; fetchSuggestions?: Suggestions }) {
    super(args.node, args.id, args.name);
    this.fetchSuggestions = args.fetchSuggestions;
    this.typeField = new LazySignal<BaseType>(args.type);
    this.defaultField = new LazySignal<unknown>(args.type instanceof PrimitiveType ? args.type.default() : null);
    if (args.type instanceof WildcardType) args.type.wildcard.followDefault(this);
  }

  /** The linked output; written by that output. */
  connection(): Option<DataOutput> {
    return this.connectionField.get();
  }

  /** @internal The same link as a plain field, for runs: they read it often and never track it. */
  get linkedOutput(): DataOutput | undefined {
    return this.connectionField.peek().value ?? undefined;
  }

  get type(): TType {
    return this.typeField.get() as TType;
  }
  set type(type: TType) {
    const previous = this.typeField.peek();
    this.typeField.set(type);
    this.connectionField.peek().value?.relinkTypes(this);
    if (previous instanceof WildcardType && !this.isDisposed) previous.wildcard.unfollowDefault(this);
    if (type instanceof WildcardType && !this.isDisposed) type.wildcard.followDefault(this);
  }
  get defaultValue(): unknown {
    return this.defaultField.get();
  }
  set defaultValue(value: unknown) {
    this.defaultField.set(value);
  }

  /** Sets the default and marks the project modified, unless it already holds this very value. */
  setDefaultValue(value: unknown): void {
    if (this.defaultField.peek() === value) return;
    this.defaultValue = value;
    this.node.graph.project.emit("modified");
  }

  /** @internal Called by the linked output. */
  attach(output: DataOutput): void {
    this.connectionField.set(Some(output));
  }

  /** @internal Called by an output whose link to this input ended. */
  detach(output: DataOutput): void {
    if (this.connectionField.peek().value === output) this.connectionField.set(None);
  }

  override dispose(): void {
    super.dispose();
    const type = this.typeField.peek();
    if (type instanceof WildcardType) type.wildcard.unfollowDefault(this);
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

export class DataOutput<TType extends BaseType = BaseType> extends LinkingOutput {
  readonly variant = "Data" as const;
  private readonly typeField: LazySignal<BaseType>;
  private readonly linkedField = new LazySignal<DataInput[]>([], samePins);
  /** The type pairs each link keeps linked (one per link, a list can name an input twice). */
  private readonly typeLinks = new Map<DataInput, [BaseType, BaseType][]>();

  constructor(args: { node: Node; id: string; name?: string; type: TType }) {
    super(args.node, args.id, args.name);
    this.typeField = new LazySignal<BaseType>(args.type);
    this.activateIfLinked();
  }

  /** The linked data inputs, in link order. */
  connections(): DataInput[] {
    if (!this.isActive && getListener() !== null) this.activate();
    return this.isActive ? this.linkedField.get() : linkedDataInputs(this);
  }

  get type(): TType {
    return this.typeField.get() as TType;
  }
  set type(type: TType) {
    this.typeField.set(type);
    for (const input of this.typeLinks.keys()) this.relinkTypes(input);
  }

  /** @internal Links the types again after either pin of the link has a new type. */
  relinkTypes(input: DataInput): void {
    const pairs = this.typeLinks.get(input);
    if (pairs === undefined) return;
    for (let index = 0; index < pairs.length; index++) {
      const [outputType, inputType] = pairs[index]!;
      detached(() => disconnectTypes(outputType, inputType));
      const pair: [BaseType, BaseType] = [this.typeField.peek(), input.typeField.peek()];
      pairs[index] = pair;
      detached(() => connectTypes(pair[0], pair[1]));
    }
  }

  /**
   * One computation per linked output: it follows the output's entry in the link table and the
   * pins it names, and keeps each linked input's side of the link (its connection and the
   * wildcard type link) while the link lasts.
   */
  protected follow(): void {
    createComputed(() => {
      const next = this.linkedNow().filter((pin): pin is DataInput => pin instanceof DataInput);
      const previous = this.linkedField.peek();
      if (samePins(previous, next)) return;
      untrack(() => {
        // Count each input's links before and after; a list may name one input twice.
        const change = new Map<DataInput, number>();
        for (const input of previous) change.set(input, (change.get(input) ?? 0) - 1);
        for (const input of next) change.set(input, (change.get(input) ?? 0) + 1);
        for (const [input, count] of change) for (let i = count; i < 0; i++) this.unlink(input);
        this.linkedField.set(next);
        for (const [input, count] of change) for (let i = 0; i < count; i++) this.link(input);
      });
    });
    onCleanup(() =>
      untrack(() => {
        for (const input of this.linkedField.peek()) this.unlink(input);
      }),
    );
  }

  private link(input: DataInput): void {
    input.attach(this);
    const pair: [BaseType, BaseType] = [this.typeField.peek(), input.typeField.peek()];
    const pairs = this.typeLinks.get(input);
    if (pairs === undefined) this.typeLinks.set(input, [pair]);
    else pairs.push(pair);
    detached(() => connectTypes(pair[0], pair[1]));
  }

  private unlink(input: DataInput): void {
    const pairs = this.typeLinks.get(input);
    const pair = pairs?.pop();
    if (pairs?.length === 0) this.typeLinks.delete(input);
    if (pair !== undefined) detached(() => disconnectTypes(pair[0], pair[1]));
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
  private readonly connectionField = new LazySignal<Option<ExecInput>>(None, sameOption);

  constructor(args: { node: Node; id: string; name?: string }) {
    super(args.node, args.id, args.name);
    this.activateIfLinked();
  }

  /** The linked exec input. */
  connection(): Option<ExecInput> {
    if (!this.isActive && getListener() !== null) this.activate();
    return this.isActive ? this.connectionField.get() : Maybe(firstOf(linkedInputs(this), ExecInput));
  }

  protected follow(): void {
    let attached: ExecInput | undefined;
    createComputed(() => {
      const input = firstOf(this.linkedNow(), ExecInput);
      if (input === attached) return;
      untrack(() => {
        attached?.connections.delete(this);
        attached = input;
        this.connectionField.set(Maybe(input));
        input?.connections.add(this);
      });
    });
    onCleanup(() => attached?.connections.delete(this));
  }
}

export class ScopeInput extends OwnedPin {
  readonly variant = "Scope" as const;
  protected readonly side = "i" as const;
  private readonly connectionField = new LazySignal<Option<ScopeOutput>>(None, sameOption);

  constructor(args: { node: Node; id: string; name?: string }) {
    super(args.node, args.id, args.name);
  }

  /** The linked scope output; written by that output. */
  connection(): Option<ScopeOutput> {
    return this.connectionField.get();
  }

  /** The definition of the linked output's scope. */
  scope(): Option<ScopeDefinition> {
    return this.connection().map((output) => output.scope);
  }

  /** @internal */
  attach(output: ScopeOutput): void {
    this.connectionField.set(Some(output));
  }

  /** @internal */
  detach(output: ScopeOutput): void {
    if (this.connectionField.peek().value === output) this.connectionField.set(None);
  }
}

export class ScopeOutput extends LinkingOutput {
  readonly variant = "Scope" as const;
  readonly scope: ScopeDefinition;
  private readonly connectionField = new LazySignal<Option<ScopeInput>>(None, sameOption);

  constructor(args: { node: Node; id: string; name?: string; scope: ScopeDefinition }) {
    super(args.node, args.id, args.name);
    this.scope = args.scope;
    this.activateIfLinked();
  }

  /** The linked scope input. */
  connection(): Option<ScopeInput> {
    if (!this.isActive && getListener() !== null) this.activate();
    return this.isActive ? this.connectionField.get() : Maybe(firstOf(linkedInputs(this), ScopeInput));
  }

  protected follow(): void {
    let attached: ScopeInput | undefined;
    createComputed(() => {
      const input = firstOf(this.linkedNow(), ScopeInput);
      if (input === attached) return;
      untrack(() => {
        attached?.detach(this);
        attached = input;
        this.connectionField.set(Maybe(input));
        input?.attach(this);
      });
    });
    onCleanup(() => untrack(() => attached?.detach(this)));
  }
}

export type InputPin = DataInput | ExecInput | ScopeInput;
export type OutputPin = DataOutput | ExecOutput | ScopeOutput;
export type AnyPin = InputPin | OutputPin;
