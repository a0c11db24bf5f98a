import { createComputed, onCleanup, untrack } from "solid-js";
import type { Node } from "./node";

/**
 * Keeps a node reachable by its schema's events while it lives: registered under its package
 * event name, and/or listening to its own event source. Reruns when what it read changes.
 */
export function registerEventRoads(node: Node, startRun: (value: unknown) => void): void {
  const schema = node.schema;
  if (schema.event !== undefined) {
    const event = schema.event;
    createComputed(() => {
      const name = typeof event === "string" ? event : event({ properties: schema.properties, ctx: node.configContext });
      if (name === undefined || name === null) return;
      const core = node.graph.project.core;
      untrack(() => core.registerEventNode(schema.package, name, node));
      onCleanup(() => core.unregisterEventNode(schema.package, name, node));
    });
  }
  if (schema.type === "event" && schema.createListener !== undefined) {
    const createListener = schema.createListener.bind(schema);
    createComputed(() => {
      try {
        const source = createListener({ properties: schema.properties, ctx: node.configContext });
        const stop = untrack(() => source.listen((value) => startRun(value)));
        onCleanup(stop);
      } catch {
        // A listener that cannot be set up (a missing resource) leaves the node silent.
      }
    });
  }
}
