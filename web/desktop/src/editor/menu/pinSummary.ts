import { untrack } from "solid-js";
import {
  Core,
  DataInput,
  DataOutput,
  EnumType,
  ExecInput,
  ExecOutput,
  FloatType,
  BoolType,
  IntType,
  ScopeInput,
  ScopeOutput,
  StringType,
  StructType,
  WildcardType,
  isOutputPin,
  type AnyPin,
  type BaseType,
  type Schema,
} from "@kestrolune/engine";

/** What the menu compares data types by: only these kinds of type can be suggested. */
export type TypeSummary =
  | "string"
  | "int"
  | "float"
  | "bool"
  | "wildcard"
  | { type: "struct"; package: string; name: string }
  | { type: "enum"; package: string; name: string };

export type PinVariant = "exec" | "scope" | "data";

export interface PinSummary {
  id: string;
  name: string | undefined;
  variant: PinVariant;
  type?: TypeSummary;
  /** The pin's position among all the node's pins of its side, summarised or not. */
  index: number;
}

export interface NodeSummary {
  inputs: PinSummary[];
  outputs: PinSummary[];
}

/**
 * A wildcard that links have resolved is summarised as the type it resolved to, wherever that
 * type came from (a pin of the same node, or a scope passed on by another node); only an
 * unresolved one is "wildcard".
 */
export function typeSummary(type: BaseType): TypeSummary | undefined {
  if (type instanceof WildcardType) return type.wildcard.value().mapOr("wildcard" as const, typeSummary);
  if (type instanceof StringType) return "string";
  if (type instanceof IntType) return "int";
  if (type instanceof FloatType) return "float";
  if (type instanceof BoolType) return "bool";
  if (type instanceof StructType) {
    const source = type.struct.source;
    return source?.variant === "package" ? { type: "struct", package: source.package, name: type.struct.name } : undefined;
  }
  if (type instanceof EnumType) {
    const source = type.inner.source;
    return source?.variant === "package" ? { type: "enum", package: source.package, name: type.inner.name } : undefined;
  }
  return undefined;
}

export function summariesCompatible(a: TypeSummary, b: TypeSummary): boolean {
  if (a === "wildcard" || b === "wildcard") return true;
  if (typeof a === "string" || typeof b === "string") return a === b;
  return a.type === b.type && a.package === b.package && a.name === b.name;
}

function pinVariant(pin: AnyPin): PinVariant {
  if (pin instanceof ExecInput || pin instanceof ExecOutput) return "exec";
  if (pin instanceof ScopeInput || pin instanceof ScopeOutput) return "scope";
  return "data";
}

/** The summary of one side's pins; a data pin whose type has no summary is left out. */
export function summarisePins(pins: readonly AnyPin[]): PinSummary[] {
  const summary: PinSummary[] = [];
  pins.forEach((pin, index) => {
    const variant = pinVariant(pin);
    if (variant !== "data") {
      summary.push({ id: pin.id, name: pin.name, variant, index });
      return;
    }
    const type = typeSummary((pin as DataInput | DataOutput).type);
    if (type !== undefined) summary.push({ id: pin.id, name: pin.name, variant, type, index });
  });
  return summary;
}

/** What the menu knows of the pin held while it was opened. */
export interface HeldPin {
  side: "input" | "output";
  variant: PinVariant;
  type?: TypeSummary;
}

export function heldPinOf(pin: AnyPin): HeldPin {
  const variant = pinVariant(pin);
  const side = isOutputPin(pin) ? "output" : "input";
  if (variant !== "data") return { side, variant };
  return { side, variant, type: untrack(() => typeSummary((pin as DataInput | DataOutput).type)) };
}

/**
 * The position, among the node's pins of the side opposite to the held pin, of the pin a new
 * node would be linked by: the first summarised pin of the held pin's kind. Data pins count only
 * when both types have summaries and those are compatible; undefined when there is none.
 */
export function suggestedPin(held: HeldPin, node: NodeSummary): number | undefined {
  const side = held.side === "output" ? node.inputs : node.outputs;
  const candidate = side.find((pin) => pin.variant === held.variant);
  if (candidate === undefined) return undefined;
  if (held.variant !== "data") return candidate.index;
  if (held.type === undefined || candidate.type === undefined) return undefined;
  return summariesCompatible(held.type, candidate.type) ? candidate.index : undefined;
}

/**
 * Pin summaries of node types, each built once from a probe node on a core of its own. A probe
 * is made on an empty project, so its pins never depend on the open project, and keeping the
 * result for the life of the page gives what a fresh probe would.
 */
export class PinSummaryCache {
  private readonly summaries = new WeakMap<Schema, NodeSummary>();
  private probeCore: Core | undefined;
  /** How many probes were built; lets a benchmark check that a second opening builds none. */
  probes = 0;

  get(schema: Schema): NodeSummary {
    let summary = this.summaries.get(schema);
    if (summary === undefined) {
      summary = this.probe(schema);
      this.summaries.set(schema, summary);
    }
    return summary;
  }

  private probe(schema: Schema): NodeSummary {
    this.probes++;
    return untrack(() => {
      this.probeCore ??= new Core();
      const project = this.probeCore.project;
      const graph = project.createGraph();
      try {
        // The node keeps the pins declared before a failing declaration; that is the summary.
        const node = graph.createNode({ schema, position: { x: 0, y: 0 } });
        return { inputs: summarisePins(node.state.inputs), outputs: summarisePins(node.state.outputs) };
      } catch {
        return { inputs: [], outputs: [] };
      } finally {
        project.graphs.delete(graph.id);
        graph.dispose();
      }
    });
  }
}

export const pinSummaries = new PinSummaryCache();
