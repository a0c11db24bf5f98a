import type { Node } from "../model/node";

type Listener = (node: Node) => void;

const listeners = new Map<Node, Set<Listener>>();

/** Tells the editor which node has just started to run. */
export const nodeRan = {
  emit(node: Node): void {
    // Called for every node of every run; nobody listens while the editor is closed.
    if (listeners.size === 0) return;
    const set = listeners.get(node);
    if (set === undefined) return;
    for (const listener of [...set]) listener(node);
  },
  subscribe(node: Node, listener: Listener): () => void {
    let set = listeners.get(node);
    if (set === undefined) {
      set = new Set();
      listeners.set(node, set);
    }
    set.add(listener);
    return () => {
      const current = listeners.get(node);
      if (current === undefined) return;
      current.delete(listener);
      if (current.size === 0) listeners.delete(node);
    };
  },
};
