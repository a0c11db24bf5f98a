import { createRoot, getOwner, runWithOwner, type Owner } from "solid-js";

/** A reactive root of its own, for objects that outlive the computation that made them. */
export interface OwnRoot {
  run<T>(fn: () => T): T;
  dispose(): void;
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
}

export function createOwnRoot(): OwnRoot {
  return new DetachedRoot();
}
