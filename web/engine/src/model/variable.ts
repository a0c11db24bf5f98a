import { createComputed, createSignal, getListener, type Accessor, type Setter } from "solid-js";
import { createMutable, unwrap } from "solid-js/store";
import { Some, type Option } from "../option/option";
import type { BaseType } from "../types/base";
import { Disposable } from "../util/disposable";
import { createOwnRoot } from "../util/root";
import type { Graph } from "./graph";
import type { Project } from "./project";

/**
 * Reads every member of lists and records through the store, so a change anywhere inside
 * counts. Maps and `Option`s are class instances the store does not look into: only replacing
 * them counts. Lists and records are changed in place through the store's wrapper
 * (`changeInPlace`), whoever holds them, so their changes are seen here.
 */
function readDeep(value: unknown, seen: Set<unknown>): void {
  if (typeof value !== "object" || value === null || seen.has(value)) return;
  const proto = Object.getPrototypeOf(value);
  if (!Array.isArray(value) && proto !== Object.prototype && proto !== null) return;
  seen.add(value);
  for (const key of Object.keys(value)) readDeep((value as Record<string, unknown>)[key], seen);
}

/** Lists and records: values the store looks into, so a change inside them counts. */
function isListOrRecord(value: unknown): value is object {
  if (typeof value !== "object" || value === null) return false;
  const proto = Object.getPrototypeOf(value);
  return Array.isArray(value) || proto === Object.prototype || proto === null;
}

/** Reads the value deeply: through the store's wrapper for lists and records, so their members count too. */
function readValueDeeply(value: unknown): void {
  // Most values are primitives: nothing inside to read, so no set of visited values.
  if (typeof value === "object" && value !== null) readDeep(isListOrRecord(value) ? createMutable(value) : value, new Set());
}

export class Variable extends Disposable {
  private readonly state: { name: string; type: BaseType };
  /**
   * The value itself, never a store wrapper, in a signal of its own: graphs write it at event
   * rates, and a signal write costs far less than one through the store's proxy. A write of the
   * value it already holds notifies nobody.
   */
  private readonly readValue: Accessor<unknown>;
  private readonly writeValue: Setter<unknown>;
  /** The value as last written, read by writes without touching the signal. */
  private current: unknown;
  /**
   * The value while it is a list or record, else undefined: what is watched for changes inside
   * it. Other values need no watching, so a write of one tells the project itself and wakes no
   * computation that only reports it.
   */
  private readonly readInside: Accessor<object | undefined>;
  private readonly writeInside: Setter<object | undefined>;
  private readonly project: Project;
  private someSelf: Option<Variable> | undefined = undefined;

  constructor(
    readonly id: number,
    args: { name: string; type: BaseType; value: unknown },
    readonly owner: Project | Graph,
  ) {
    super();
    this.state = createMutable({ name: args.name, type: args.type });
    const value = unwrap(args.value);
    this.current = value;
    [this.readValue, this.writeValue] = createSignal<unknown>(value);
    [this.readInside, this.writeInside] = createSignal<object | undefined>(isListOrRecord(value) ? value : undefined);
    const root = createOwnRoot();
    this.addDisposeListener(root.dispose);
    const project = "project" in owner ? owner.project : owner;
    this.project = project;
    // Each runs once now (so a new variable marks the project modified twice) and on every
    // change: of a list or record held, of what it holds, or of the type.
    root.run(() =>
      createComputed(() => {
        readValueDeeply(this.readInside());
        project.emit("modified");
      }),
    );
    root.run(() =>
      createComputed(() => {
        void this.state.type;
        project.emit("modified");
      }),
    );
  }

  /**
   * @internal The variable as a lookup's result. An `Option` never changes, so one serves every
   * lookup: runs look variables up for every event.
   */
  get asFound(): Option<Variable> {
    return (this.someSelf ??= Some(this));
  }

  get name(): string {
    return this.state.name;
  }
  set name(name: string) {
    this.state.name = name;
  }
  get type(): BaseType {
    return this.state.type;
  }
  set type(type: BaseType) {
    this.state.type = type;
  }
  /**
   * The variable's own value object, never the store's wrapper, so identity holds for whoever
   * receives it. A reactive reader also subscribes to everything inside lists and records.
   */
  get value(): unknown {
    const value = this.readValue();
    if (getListener() !== null) readValueDeeply(value);
    return value;
  }
  set value(value: unknown) {
    const raw = typeof value === "object" && value !== null ? unwrap(value) : value;
    const previous = this.current;
    if (raw === previous) return;
    this.current = raw;
    // A function would be taken for an update of the previous value; values never are one.
    if (typeof raw === "function") this.writeValue(() => raw);
    else this.writeValue(raw);
    // Exactly one "modified" per change: from the watching computation when a list or record
    // comes or goes, else from here.
    if (isListOrRecord(raw) || isListOrRecord(previous)) this.writeInside(isListOrRecord(raw) ? raw : undefined);
    // A removed variable is no longer part of the project.
    else if (!this.disposed) this.project.emit("modified");
  }
}

/** Sets the value of the listed variable with this id; an unknown id changes nothing. */
export function setListedVariableValue(variables: readonly Variable[], id: number, value: unknown): void {
  const variable = variables.find((candidate) => candidate.id === id);
  if (variable) variable.value = value;
}

/** Takes the variable with this id out of the list and disposes it; an unknown id changes nothing. */
export function removeListedVariable(variables: Variable[], id: number): void {
  const index = variables.findIndex((candidate) => candidate.id === id);
  if (index < 0) return;
  const [variable] = variables.splice(index, 1);
  variable!.dispose();
}
