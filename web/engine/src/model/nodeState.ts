import { getListener } from "solid-js";
import { createMutable } from "solid-js/store";
import type { InputPin, OutputPin } from "../io/pins";
import { LazySignal } from "../util/lazySignal";
import type { XY } from "./xy";

export interface NodeState {
  name: string;
  position: XY;
  inputs: InputPin[];
  outputs: OutputPin[];
  properties: Record<string, unknown>;
  foldPins: boolean;
}

function same<T>(a: T, b: T): boolean {
  return a === b;
}

/**
 * A node's reactive record. Each field is replaced whole (a build installs new pin lists, a move
 * a new position), so a field is one signal, made on the first reactive read. Properties are
 * read and written one by one, so they live in a store of their own, made on the first reactive
 * read too; until then they are a plain record, the same object the store later wraps.
 */
export class NodeStateRecord implements NodeState {
  private readonly nameField: LazySignal<string>;
  private readonly positionField: LazySignal<XY>;
  private readonly inputsField = new LazySignal<InputPin[]>([], same);
  private readonly outputsField = new LazySignal<OutputPin[]>([], same);
  private readonly foldPinsField: LazySignal<boolean>;
  private readonly rawProperties: Record<string, unknown>;
  private propertyStore: Record<string, unknown> | undefined;

  constructor(initial: { name: string; position: XY; properties: Record<string, unknown>; foldPins: boolean }) {
    this.nameField = new LazySignal(initial.name, same);
    this.positionField = new LazySignal(initial.position, same);
    this.foldPinsField = new LazySignal(initial.foldPins, same);
    this.rawProperties = initial.properties;
  }

  get name(): string {
    return this.nameField.get();
  }
  set name(name: string) {
    this.nameField.set(name);
  }
  get position(): XY {
    return this.positionField.get();
  }
  set position(position: XY) {
    this.positionField.set(position);
  }
  get inputs(): InputPin[] {
    return this.inputsField.get();
  }
  set inputs(inputs: InputPin[]) {
    this.inputsField.set(inputs);
  }
  get outputs(): OutputPin[] {
    return this.outputsField.get();
  }
  set outputs(outputs: OutputPin[]) {
    this.outputsField.set(outputs);
  }
  get foldPins(): boolean {
    return this.foldPinsField.get();
  }
  set foldPins(foldPins: boolean) {
    this.foldPinsField.set(foldPins);
  }

  /** The properties; a store once anything has read them reactively. */
  get properties(): Record<string, unknown> {
    if (this.propertyStore === undefined && getListener() !== null) this.propertyStore = createMutable(this.rawProperties);
    return this.propertyStore ?? this.rawProperties;
  }

  /** Writes one property, through the store when something may be watching it. */
  setProperty(id: string, value: unknown): void {
    (this.propertyStore ?? this.rawProperties)[id] = value;
  }

  /** The properties, never subscribing. */
  peekProperties(): Record<string, unknown> {
    return this.rawProperties;
  }

  /** The pin lists, never subscribing. */
  peekPins<K extends "inputs" | "outputs">(side: K): NodeState[K] {
    return (side === "inputs" ? this.inputsField.peek() : this.outputsField.peek()) as NodeState[K];
  }
}
