import { batch, createComputed, createRoot, getOwner, onCleanup, untrack, type Owner } from "solid-js";
import type { BaseType } from "../types/base";
import { PrimitiveType } from "../types/primitive";
import { Disposable } from "../util/disposable";
import { connectTypes, disconnectTypes } from "./connectTypes";
import { detached } from "./detached";
import { WildcardType } from "./wildcardType";

/**
 * The record of one link between two types of which at least one is a wildcard type. While
 * it lives it keeps its sources in the wildcards' sets and carries resolved types across the
 * link; disposing it takes back exactly what it added.
 */
export class TypeConnection extends Disposable {
  /** The reactive owner current at creation; its cleanup disposes this record too. */
  readonly owner: Owner | null;

  constructor(
    readonly a: BaseType,
    readonly b: BaseType,
  ) {
    super();
    this.owner = getOwner();
    untrack(() => batch(() => this.record(1)));
    const stopPropagation = carriesNestedTypes(a, b)
      ? createRoot((dispose) => {
          this.propagate();
          return dispose;
        })
      : undefined;
    this.addDisposeListener(() => {
      stopPropagation?.();
      untrack(() => batch(() => this.record(-1)));
    });
    if (this.owner !== null) onCleanup(() => this.dispose());
  }

  getOpposite(type: BaseType): BaseType {
    return type === this.a ? this.b : this.a;
  }

  private record(direction: 1 | -1): void {
    const { a, b } = this;
    const sides = [a, b].filter((side): side is WildcardType => side instanceof WildcardType);
    for (const side of sides) {
      if (direction === 1) side.addConnection(this);
      else side.removeConnection(this);
    }
    const change = <T>(set: { add(v: T): void; remove(v: T): boolean }, value: T) =>
      direction === 1 ? set.add(value) : set.remove(value);
    if (a instanceof WildcardType && b instanceof WildcardType) {
      change(a.wildcardConnections, b);
      change(b.wildcardConnections, a);
    } else if (b instanceof WildcardType) {
      change(b.directSourceConnections, a);
    } else if (a instanceof WildcardType) {
      change(a.directSourceConnections, b);
    }
    // A wildcard's derived values are made with its first link, once that link is in its sets.
    if (direction === 1) for (const side of sides) side.wildcard.wake();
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

/** Links two types until the current computation reruns or ends. */
function keepLinked(x: BaseType, y: BaseType): void {
  detached(() => connectTypes(x, y));
  onCleanup(() => detached(() => disconnectTypes(x, y)));
}
