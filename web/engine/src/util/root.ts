import { createRoot, getOwner, runWithOwner, type Owner } from "solid-js";

/** A reactive root of its own, for objects that outlive the computation that made them. */
export interface OwnRoot {
  run<T>(fn: () => T): T;
  dispose(): void;
}

export function createOwnRoot(): OwnRoot {
  const root = createRoot((dispose) => ({ owner: getOwner() as Owner, dispose }));
  return {
    run: <T>(fn: () => T) => runWithOwner(root.owner, fn) as T,
    dispose: root.dispose,
  };
}
