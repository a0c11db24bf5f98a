import { untrack } from "solid-js";
import type { Node } from "../model/node";
import type { BaseType } from "../types/base";
import { Wildcard } from "../wildcard/wildcard";
import {
  DataInput,
  DataOutput,
  ExecInput,
  ExecOutput,
  ScopeInput,
  ScopeOutput,
  type InputPin,
  type OutputPin,
  type Suggestions,
} from "./pins";
import { freePinCount, maxPinCount, type LinkedPinIds, type StoredPins } from "./pinCount";
import { ScopeBuilder } from "./scope";

const noWildcards: ReadonlyMap<string, Wildcard> = new Map();

/**
 * Collects the pins a schema's `createIO` declares, taking over pins of the previous build
 * that match so they keep their identity, links and defaults.
 */
export class IOBuilder {
  readonly inputs: InputPin[] = [];
  readonly outputs: OutputPin[] = [];
  private wildcardMap: Map<string, Wildcard> | undefined;
  /** Pins of the previous build already taken over; only a rebuild has any. */
  private taken: Set<InputPin | OutputPin> | undefined;
  private overCap = false;
  private keptForBudget: number | undefined;

  constructor(
    readonly node: Node,
    readonly previous?: IOBuilder,
    /** In the first build of a node read from a file or the clipboard: what it stored. */
    readonly stored?: StoredPins,
  ) {}

  /**
   * A count of pins (or groups of pins) that comes from the node's data, held to `maxPinCount`;
   * a higher one marks the build as cut down, so a reader can say so or refuse the node. In the
   * first build of a node being read, the count is also taken from the read's budget. Past it,
   * the node keeps the count `needed` works out from its stored links when that still fits,
   * else `freePinCount`; the links of the pins it loses are lost with them.
   */
  pinCount(requested: number, needed?: (linked: LinkedPinIds) => number): number {
    let held = requested;
    if (requested > maxPinCount) {
      this.overCap = true;
      held = maxPinCount;
    }
    const budget = this.stored?.budget;
    if (budget === undefined || budget.take(held)) return held;
    const linkedNeed = Math.min(held, needed?.(this.stored!.linked) ?? 0);
    const kept = linkedNeed > freePinCount && budget.take(linkedNeed) ? linkedNeed : Math.min(held, freePinCount);
    this.keptForBudget = kept;
    return kept;
  }

  /** Whether a count this build read asked for more pins than a node may have. */
  get cutDown(): boolean {
    return this.overCap;
  }

  /** The count this build kept because the read's budget could not give what the node asked for. */
  get budgetCut(): number | undefined {
    return this.keptForBudget;
  }

  /** The wildcards declared in this build, by id. */
  get wildcards(): ReadonlyMap<string, Wildcard> {
    return this.wildcardMap ?? noWildcards;
  }

  /** One wildcard per id and node: asked again in this build, or in the next, it is the same one. */
  wildcard(id: string): Wildcard {
    const declared = (this.wildcardMap ??= new Map());
    let wildcard = declared.get(id);
    if (wildcard === undefined) {
      wildcard = this.previous?.wildcards.get(id) ?? new Wildcard(id);
      declared.set(id, wildcard);
    }
    return wildcard;
  }

  dataInput<T extends BaseType>(args: { id: string; name?: string; type: T; fetchSuggestions?: Suggestions }): DataInput<T> {
    return untrack(() => {
      const reused = this.reuse(this.previous?.inputs, (pin) => pin instanceof DataInput && pin.id === args.id && pin.type.eq(args.type));
      const pin =
        (reused as DataInput<T> | undefined) ??
        new DataInput({ node: this.node, id: args.id, name: args.name, type: args.type, fetchSuggestions: args.fetchSuggestions });
      if (reused) {
        pin.name = args.name;
        pin.fetchSuggestions = args.fetchSuggestions;
      }
      this.inputs.push(pin);
      return pin;
    });
  }

  dataOutput<T extends BaseType>(args: { id: string; name?: string; type: T }): DataOutput<T> {
    return untrack(() => {
      const reused = this.reuse(this.previous?.outputs, (pin) => pin instanceof DataOutput && pin.id === args.id && pin.type.eq(args.type));
      const pin =
        (reused as DataOutput<T> | undefined) ?? new DataOutput({ node: this.node, id: args.id, name: args.name, type: args.type });
      if (reused) pin.name = args.name;
      this.outputs.push(pin);
      return pin;
    });
  }

  execInput(args: { id: string; name?: string }): ExecInput {
    return untrack(() => {
      const reused = this.reuse(this.previous?.inputs, (pin) => pin instanceof ExecInput && pin.id === args.id);
      const pin = (reused as ExecInput | undefined) ?? new ExecInput(this.node, args.id, args.name);
      if (reused) pin.name = args.name;
      this.inputs.push(pin);
      return pin;
    });
  }

  execOutput(args: { id: string; name?: string }): ExecOutput {
    return untrack(() => {
      const reused = this.reuse(this.previous?.outputs, (pin) => pin instanceof ExecOutput && pin.id === args.id);
      const pin = (reused as ExecOutput | undefined) ?? new ExecOutput({ node: this.node, id: args.id, name: args.name });
      if (reused) pin.name = args.name;
      this.outputs.push(pin);
      return pin;
    });
  }

  scopeInput(args: { id: string; name?: string }): ScopeInput {
    return untrack(() => {
      const reused = this.reuse(this.previous?.inputs, (pin) => pin instanceof ScopeInput && pin.id === args.id);
      const pin = (reused as ScopeInput | undefined) ?? new ScopeInput({ node: this.node, id: args.id, name: args.name });
      if (reused) pin.name = args.name;
      this.inputs.push(pin);
      return pin;
    });
  }

  /** A reused scope output keeps the definition of its first build; the callback is not called again. */
  scopeOutput(args: { id: string; name?: string; scope: (builder: ScopeBuilder) => void }): ScopeOutput {
    return untrack(() => {
      const reused = this.reuse(this.previous?.outputs, (pin) => pin instanceof ScopeOutput && pin.id === args.id);
      if (reused) {
        const pin = reused as ScopeOutput;
        pin.name = args.name;
        this.outputs.push(pin);
        return pin;
      }
      const builder = new ScopeBuilder();
      args.scope(builder);
      const pin = new ScopeOutput({ node: this.node, id: args.id, name: args.name, scope: { outputs: builder.outputs } });
      this.outputs.push(pin);
      return pin;
    });
  }

  private reuse<P extends InputPin | OutputPin>(pins: readonly P[] | undefined, matches: (pin: P) => boolean): P | undefined {
    if (pins === undefined) return undefined;
    const taken = (this.taken ??= new Set());
    const pin = pins.find((candidate) => !taken.has(candidate) && matches(candidate));
    if (pin) taken.add(pin);
    return pin;
  }
}
