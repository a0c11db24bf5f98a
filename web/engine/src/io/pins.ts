import { ReactiveSet } from "@solid-primitives/set";
import { createComputed, createMemo, createSignal, mapArray, onCleanup, untrack, type Accessor, type Setter } from "solid-js";
import { None, Some, type Option } from "../option/option";
import type { Node } from "../model/node";
import { makePinRef, parsePinRef, type PinRef } from "../model/pinRef";
import type { BaseType } from "../types/base";
import { PrimitiveType, type PrimitiveVariant } from "../types/primitive";
import { createOwnRoot, type OwnRoot } from "../util/root";
import { WildcardType } from "../wildcard/wildcardType";
import { linkConnectionTypes } from "./linkConnectionTypes";
import type { ScopeDefinition } from "./scope";

export type Suggestions = () => Promise<string[]> | string[];

/** A signal-backed field, so reading it inside a memo or effect subscribes to it. */
function field<T>(initial: T): [Accessor<T>, Setter<T>] {
  return createSignal<T>(initial, { equals: false });
}

function samePins<T>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((pin, index) => pin === b[index]);
}

/** The pins linked from an output, resolved against the node's graph at every read. */
function linkedInputs(node: Node, ref: PinRef): unknown[] {
  const list = node.graph.connections.get(ref);
  if (list === undefined) return [];
  const pins: unknown[] = [];
  for (const target of list) {
    const { nodeId, type, ioId } = parsePinRef(target);
    if (type !== "i") continue;
    const pin = node.graph.nodes.get(nodeId)?.input(ioId);
    if (pin !== undefined) pins.push(pin);
  }
  return pins;
}

abstract class Pin {
  private readonly nameField: [Accessor<string | undefined>, Setter<string | undefined>];

  constructor(
    readonly node: Node,
    readonly id: string,
    name: string | undefined,
  ) {
    this.nameField = field(name);
  }

  get name(): string | undefined {
    return this.nameField[0]();
  }
  set name(name: string | undefined) {
    this.nameField[1](() => name);
  }
}

abstract class OwnedPin extends Pin {
  protected readonly root: OwnRoot = createOwnRoot();

  /** Ends the pin's reactive work. */
  dispose(): void {
    this.root.dispose();
  }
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

export class DataInput<TType extends BaseType = BaseType> extends OwnedPin {
  readonly variant = "Data" as const;
  fetchSuggestions: Suggestions | undefined;
  /** The linked output; written by that output. */
  readonly connection: Accessor<Option<DataOutput>>;
  /** @internal The same link as a plain field, for runs: they read it often and never track it. */
  linkedOutput: DataOutput | undefined = undefined;
  private readonly setConnection: Setter<Option<DataOutput>>;
  private readonly typeField: [Accessor<BaseType>, Setter<BaseType>];
  private readonly defaultField: [Accessor<unknown>, Setter<unknown>];

  constructor(args: { node: Node; id: string; name?: string; type: TType; fetchSuggestions?: Suggestions }) {
    super(args.node, args.id, args.name);
    this.fetchSuggestions = args.fetchSuggestions;
    this.typeField = field<BaseType>(args.type);
    this.defaultField = field<unknown>(args.type instanceof PrimitiveType ? args.type.default() : null);
    [this.connection, this.setConnection] = createSignal<Option<DataOutput>>(None);
    this.root.run(() => this.followWildcardDefault());
  }

  get ref(): PinRef {
    return makePinRef(this.node.id, "i", this.id);
  }
  get type(): TType {
    return this.typeField[0]() as TType;
  }
  set type(type: TType) {
    this.typeField[1](() => type);
  }
  get defaultValue(): unknown {
    return this.defaultField[0]();
  }
  set defaultValue(value: unknown) {
    this.defaultField[1](() => value);
  }

  /** Sets the default and marks the project modified, unless it already holds this very value. */
  setDefaultValue(value: unknown): void {
    if (untrack(() => this.defaultValue) === value) return;
    this.defaultValue = value;
    this.node.graph.project.emit("modified");
  }

  /** @internal Called by the linked output. */
  attach(output: DataOutput): void {
    this.linkedOutput = output;
    this.setConnection(Some(output));
  }

  /** @internal Called by an output whose link to this input ended. */
  detach(output: DataOutput): void {
    if (untrack(this.connection).value !== output) return;
    this.linkedOutput = undefined;
    this.setConnection(None);
  }

  /**
   * A wildcard-typed input takes a default that fits what the wildcard resolves to. A held
   * default that does not fit a new primitive type (0 for a String) is replaced by that
   * type's default; one that fits (0 from Int to Float) is kept.
   */
  private followWildcardDefault(): void {
    let lastSeen: PrimitiveVariant | undefined;
    createComputed(() => {
      const type = this.type;
      if (!(type instanceof WildcardType)) return;
      const resolved = type.wildcard.value();
      if (resolved.isNone()) return;
      const target = resolved.value;
      untrack(() => {
        if (target instanceof PrimitiveType) {
          const variant = target.primitiveVariant();
          if (variant === lastSeen) return;
          lastSeen = variant;
          const current = this.defaultValue;
          if (current === null || current === undefined || !fitsPrimitive(current, variant)) {
            this.defaultValue = target.default();
          }
        } else {
          lastSeen = undefined;
          this.defaultValue = null;
        }
      });
    });
  }
}

export class DataOutput<TType extends BaseType = BaseType> extends OwnedPin {
  readonly variant = "Data" as const;
  /** The linked data inputs, in link order. */
  readonly connections: Accessor<DataInput[]>;
  private readonly typeField: [Accessor<BaseType>, Setter<BaseType>];

  constructor(args: { node: Node; id: string; name?: string; type: TType }) {
    super(args.node, args.id, args.name);
    this.typeField = field<BaseType>(args.type);
    this.connections = this.root.run(() =>
      createMemo(
        () => linkedInputs(this.node, this.ref).filter((pin): pin is DataInput => pin instanceof DataInput),
        [],
        { equals: samePins },
      ),
    );
    this.root.run(() => {
      const linked = mapArray(this.connections, (input) => {
        untrack(() => input.attach(this));
        linkConnectionTypes(this, input);
        onCleanup(() => untrack(() => input.detach(this)));
        return input;
      });
      createComputed(linked);
    });
  }

  get ref(): PinRef {
    return makePinRef(this.node.id, "o", this.id);
  }
  get type(): TType {
    return this.typeField[0]() as TType;
  }
  set type(type: TType) {
    this.typeField[1](() => type);
  }
}

export class ExecInput extends Pin {
  readonly variant = "Exec" as const;
  /** The linked exec outputs; written by those outputs. */
  readonly connections = new ReactiveSet<ExecOutput>();

  get ref(): PinRef {
    return makePinRef(this.node.id, "i", this.id);
  }
}

export class ExecOutput extends OwnedPin {
  readonly variant = "Exec" as const;
  readonly connection: Accessor<Option<ExecInput>>;
  /** @internal The same link as a plain field, for runs: they read it at every hop and never track it. */
  linkedInput: ExecInput | undefined = undefined;

  constructor(args: { node: Node; id: string; name?: string }) {
    super(args.node, args.id, args.name);
    this.connection = this.root.run(() =>
      createMemo<Option<ExecInput>>(
        () => {
          const first = linkedInputs(this.node, this.ref)[0];
          return first instanceof ExecInput ? Some(first) : None;
        },
        None,
        { equals: (a, b) => a.eq(b) },
      ),
    );
    this.root.run(() =>
      createComputed(() => {
        const input = this.connection();
        if (input.isNone()) return;
        this.linkedInput = input.value;
        untrack(() => input.value.connections.add(this));
        onCleanup(() => {
          this.linkedInput = undefined;
          input.value.connections.delete(this);
        });
      }),
    );
  }

  get ref(): PinRef {
    return makePinRef(this.node.id, "o", this.id);
  }
}

export class ScopeInput extends OwnedPin {
  readonly variant = "Scope" as const;
  /** The linked scope output; written by that output. */
  readonly connection: Accessor<Option<ScopeOutput>>;
  private readonly setConnection: Setter<Option<ScopeOutput>>;
  /** The definition of the linked output's scope. */
  readonly scope: Accessor<Option<ScopeDefinition>>;

  constructor(args: { node: Node; id: string; name?: string }) {
    super(args.node, args.id, args.name);
    [this.connection, this.setConnection] = createSignal<Option<ScopeOutput>>(None, { equals: (a, b) => a.eq(b) });
    this.scope = () => this.connection().map((output) => output.scope);
  }

  get ref(): PinRef {
    return makePinRef(this.node.id, "i", this.id);
  }

  /** @internal */
  attach(output: ScopeOutput): void {
    this.setConnection(Some(output));
  }

  /** @internal */
  detach(output: ScopeOutput): void {
    if (untrack(this.connection).value === output) this.setConnection(None);
  }
}

export class ScopeOutput extends OwnedPin {
  readonly variant = "Scope" as const;
  readonly connection: Accessor<Option<ScopeInput>>;

  constructor(args: { node: Node; id: string; name?: string; scope: ScopeDefinition }) {
    super(args.node, args.id, args.name);
    this.scope = args.scope;
    this.connection = this.root.run(() =>
      createMemo<Option<ScopeInput>>(
        () => {
          const first = linkedInputs(this.node, this.ref)[0];
          return first instanceof ScopeInput ? Some(first) : None;
        },
        None,
        { equals: (a, b) => a.eq(b) },
      ),
    );
    this.root.run(() =>
      createComputed(() => {
        const input = this.connection();
        if (input.isNone()) return;
        untrack(() => input.value.attach(this));
        onCleanup(() => untrack(() => input.value.detach(this)));
      }),
    );
  }

  readonly scope: ScopeDefinition;

  get ref(): PinRef {
    return makePinRef(this.node.id, "o", this.id);
  }
}

export type InputPin = DataInput | ExecInput | ScopeInput;
export type OutputPin = DataOutput | ExecOutput | ScopeOutput;
export type AnyPin = InputPin | OutputPin;
