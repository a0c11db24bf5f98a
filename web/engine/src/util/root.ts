import { createRoot, getOwner, runWithOwner, type Owner } from "solid-js";

/** What an owned computation carries besides its owner fields. */
type OwnedComputation = Owner & { sources?: readonly unknown[] | null };

/** A reactive root of its own, for objects that outlive the computation that made them. */
export interface OwnRoot {
  run<T>(fn: () => T): T;
  dispose(): void;
  /**
   * True when nothing made in the root can ever run again or has anything to end: no
   * cleanups, and no computation with a source, an owned computation or a cleanup.
   */
  isInert(): boolean;
}

function isInertComputation(computation: OwnedComputation): boolean {
  return !computation.sources?.length && !computation.owned?.length && !computation.cleanups?.length;
}

// A class rather than an object of closures: every node and most pins own one, so the
// methods are shared on the prototype instead of allocated per root.
class DetachedRoot implements OwnRoot {
  private owner!: Owner;
  readonly dispose!: () => void;

  constructor() {
    createRoot((dispose) => {
      this.owner = getOwner() as Owner;
      (this as { dispose: () => void }).dispose = dispose;
    });
  }

  run<T>(fn: () => T): T {
    return runWithOwner(this.owner, fn) as T;
  }

  isInert(): boolean {
    if (this.owner.cleanups?.length) return false;
    return (this.owner.owned ?? []).every(isInertComputation);
  }
}

export function createOwnRoot(): OwnRoot {
  return new DetachedRoot();
}
