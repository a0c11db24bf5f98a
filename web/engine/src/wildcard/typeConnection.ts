// Links between types: the functions that make and undo them, and the record of one link. A
// record carries resolved types into nested ones by making links of its own, so they share a module.
import { batch, createComputed, createRoot, getOwner, onCleanup, untrack, type Owner } from "solid-js";
import type { BaseType } from "../types/base";
import { nestedPair } from "../types/nested";
import { PrimitiveType } from "../types/primitive";
import type { CountedSet } from "../util/countedSet";
import { Disposable } from "../util/disposable";
import { detached } from "./detached";
import { WildcardType } from "./wildcardType";

/** Records a link between an output-side and an input-side type; one record per call. */
export function connectTypes(x: BaseType, y: BaseType): void {
  if (x === y) return;
  if (x instanceof WildcardType || y instanceof WildcardType) {
    untrack(() => batch(() => new TypeConnection(x, y)));
    return;
  }
  const inner = nestedPair(x, y);
  if (inner) connectTypes(inner[0], inner[1]);
}

/** Undoes one record that `connectTypes` made for the same pair. */
export function disconnectTypes(x: BaseType, y: BaseType): void {
  if (x === y) return;
  if (x instanceof WildcardType || y instanceof WildcardType) {
    untrack(() =>
      batch(() => {
        const side = y instanceof WildcardType ? y : (x as WildcardType);
        const other = side === y ? x : y;
        const records = side.connections.get(other) ?? [];
        // Records of one pair are interchangeable; prefer one made under the current owner
        // so a record that its owner's cleanup is about to dispose is not taken twice.
        const owner = getOwner();
        const record = records.findLast((connection) => connection.owner === owner) ?? records.at(-1);
        record?.dispose();
      }),
    );
    return;
  }
  const inner = nestedPair(x, y);
  if (inner) disconnectTypes(inner[0], inner[1]);
}

/**
 * The record of one link between two types of which at least one is a wildcard type. While
 * it lives it keeps its sources in the wildcards' sets and carries resolved types across the
 * link; disposing it takes back exactly what it added.
 */
export class TypeConnection extends Disposable {
  /** The reactive owner current at creation; its cleanup disposes this record too. */
  readonly owner: Owner | null;
  private stopPropagation: (() => void) | undefined;

  constructor(
    readonly a: BaseType,
    readonly b: BaseType,
  ) {
    super();
    this.owner = getOwner();
    untrack(() => batch(() => this.record(1)));
    if (carriesNestedTypes(a, b)) {
      this.stopPropagation = createRoot((dispose) => {
        this.propagate();
        return dispose;
      });
    }
    if (this.owner !== null) onCleanup(() => this.dispose());
  }

  /** Takes back what the record added, then runs the dispose listeners. */
  override dispose(): void {
    if (this.disposed) return;
    this.stopPropagation?.();
    untrack(() => batch(() => this.record(-1)));
    super.dispose();
  }

  getOpposite(type: BaseType): BaseType {
    return type === this.a ? this.b : this.a;
  }

  private record(direction: 1 | -1): void {
    const { a, b } = this;
    const left = a instanceof WildcardType ? a : undefined;
    const right = b instanceof WildcardType ? b : undefined;
    for (const side of [left, right]) {
      if (side === undefined) continue;
      if (direction === 1) side.addConnection(this);
      else side.removeConnection(this);
    }
    if (left !== undefined && right !== undefined) {
      change(left.wildcardConnections, right, direction);
      change(right.wildcardConnections, left, direction);
    } else if (right !== undefined) {
      change(right.directSourceConnections, a, direction);
    } else if (left !== undefined) {
      change(left.directSourceConnections, b, direction);
    }
    left?.wildcard.refresh();
    right?.wildcard.refresh();
  }

  /** Keeps the types nested in resolved wildcards linked across this link. */
  private propagate(): void {
    const { a, b } = this;
    if (a instanceof WildcardType && b instanceof WildcardType) {
      createComputed(() => {
        const left = a.wildcard.value();
        const right = b.wildcard.value();
        if (left.isSome() && right.isSome()) keepLinked(left.value, right.value);
      });
      return;
    }
    const wildcardSide = a instanceof WildcardType ? a : (b as WildcardType);
    const concrete = wildcardSide === a ? b : a;
    createComputed(() => {
      const connection = wildcardSide.wildcard.valueConnection();
      if (connection.isNone()) return;
      const type = connection.value.value();
      if (type !== concrete) keepLinked(type, concrete);
    });
  }
}

/**
 * Whether the link can carry anything into nested types. A wildcard resolves to a type that
 * is not itself a wildcard type, and such a type holds nothing to link with a primitive, so a
 * wildcard linked to a primitive needs no propagation.
 */
function carriesNestedTypes(a: BaseType, b: BaseType): boolean {
  return !(a instanceof PrimitiveType || b instanceof PrimitiveType);
}

function change<T>(set: CountedSet<T>, value: T, direction: 1 | -1): void {
  if (direction === 1) set.add(value);
  else set.remove(value);
}

/** Links two types until the current computation reruns or ends. */
function keepLinked(x: BaseType, y: BaseType): void {
  detached(() => connectTypes(x, y));
  onCleanup(() => detached(() => disconnectTypes(x, y)));
}
