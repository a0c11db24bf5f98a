import type { Node } from "../model/node";

type Listener = (node: Node) => void;

// Per node, a list replaced (never changed) when a listener comes or goes: an emission walks
// the list it started with and copies nothing, as it happens for every node of every run.
const listeners = new Map<Node, readonly Listener[]>();

/** Tells the editor which node has just started to run. */
export const nodeRan = {
  emit(node: Node): void {
    // Called for every node of every run; nobody listens while the editor is closed.
    if (listeners.size === 0) return;
    const current = listeners.get(node);
    if (current === undefined) return;
    for (let at = 0; at < current.length; at++) current[at]!(node);
  },
  subscribe(node: Node, listener: Listener): () => void {
    const before = listeners.get(node) ?? [];
    // Once per listener and node, however often it subscribes.
    if (!before.includes(listener)) listeners.set(node, [...before, listener]);
    return () => {
      const current = listeners.get(node);
      if (current === undefined) return;
      const rest = current.filter((other) => other !== listener);
      if (rest.length === 0) listeners.delete(node);
      else listeners.set(node, rest);
    };
  },
};
