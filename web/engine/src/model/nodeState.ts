import { getListener } from "solid-js";
import { createMutable } from "solid-js/store";
import type { InputPin, OutputPin } from "../io/pins";
import { WatchableFields } from "../util/watchableFields";
import type { XY } from "./xy";

export interface NodeState {
  name: string;
  position: XY;
  inputs: InputPin[];
  outputs: OutputPin[];
  properties: Record<string, unknown>;
  foldPins: boolean;
}

/**
 * A node's reactive record. Each field is replaced whole (a build installs new pin lists, a move
 * a new position), so a field is one signal, made on the first reactive read. Properties are
 * read and written one by one, so they live in a store of their own, made on the first reactive
 * read too; until then they are a plain record, the same object the store later wraps.
 */
export class NodeStateRecord extends WatchableFields implements NodeState {
  private nameValue: string;
  private positionValue: XY;
  private inputsValue: InputPin[] = [];
  private outputsValue: OutputPin[] = [];
  private foldPinsValue: boolean;
  private readonly rawProperties: Record<string, unknown>;
  private propertyStore: Record<string, unknown> | undefined;

  constructor(initial: { name: string; position: XY; properties: Record<string, unknown>; foldPins: boolean }) {
    super();
    this.nameValue = initial.name;
    this.positionValue = initial.position;
    this.foldPinsValue = initial.foldPins;
    this.rawProperties = initial.properties;
  }

  get name(): string {
    return this.watched("name", this.nameValue);
  }
  set name(name: string) {
    if (name === this.nameValue) return;
    this.nameValue = name;
    this.changed("name", name);
  }
  get position(): XY {
    return this.watched("position", this.positionValue);
  }
  set position(position: XY) {
    if (position === this.positionValue) return;
    this.positionValue = position;
    this.changed("position", position);
  }
  get inputs(): InputPin[] {
    return this.watched("inputs", this.inputsValue);
  }
  set inputs(inputs: InputPin[]) {
    if (inputs === this.inputsValue) return;
    this.inputsValue = inputs;
    this.changed("inputs", inputs);
  }
  get outputs(): OutputPin[] {
    return this.watched("outputs", this.outputsValue);
  }
  set outputs(outputs: OutputPin[]) {
    if (outputs === this.outputsValue) return;
    this.outputsValue = outputs;
    this.changed("outputs", outputs);
  }
  get foldPins(): boolean {
    return this.watched("foldPins", this.foldPinsValue);
  }
  set foldPins(foldPins: boolean) {
    if (foldPins === this.foldPinsValue) return;
    this.foldPinsValue = foldPins;
    this.changed("foldPins", foldPins);
  }

  /** The properties; a store once anything has read them reactively. */
  get properties(): Record<string, unknown> {
    if (this.propertyStore === undefined && getListener() !== null) this.propertyStore = createMutable(this.rawProperties);
    return this.propertyStore ?? this.rawProperties;
  }

  /**
   * One property. Runs read properties untracked, often; a primitive read that nothing tracks
   * is the same value from the plain record, without a pass through the store.
   */
  property(id: string): unknown {
    const raw = this.rawProperties[id];
    if ((typeof raw !== "object" || raw === null) && getListener() === null) return raw;
    return this.properties[id];
  }

  /** Writes one property, through the store when something may be watching it. */
  setProperty(id: string, value: unknown): void {
    (this.propertyStore ?? this.rawProperties)[id] = value;
  }
}
