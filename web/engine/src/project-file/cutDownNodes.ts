import { untrack } from "solid-js";
import { maxPinCount, projectPinBudget } from "../io/pinCount";
import type { Node } from "../model/node";
import { boundedPropertyValue, isChoiceProperty, isResourceProperty } from "../package/properties";
import type { SerializedConnection, SerializedNode } from "./records";

/**
 * Whether a node just read had to be cut down to `maxPinCount`: a stored count property above
 * its bound, or a count its first build took from the stored data (inputs, placeholders).
 */
export function wasCutDown(node: Node, record: SerializedNode): boolean {
  if (node.io.cutDown) return true;
  for (const definition of Object.values(node.schema.properties)) {
    if (!Object.hasOwn(record.properties, definition.id!)) continue;
    const stored = record.properties[definition.id!];
    if (boundedPropertyValue(definition, stored) !== stored) return true;
  }
  return false;
}

/** The sentence for the opening notice that names a node cut down while it was read. */
export function cutDownNote(node: Node): string {
  return (
    `The node "${node.state.name}" (id ${node.id}) in the graph "${node.graph.name}" asked for more than ${maxPinCount} ` +
    `pins or entries, the most a node may have; it keeps the first ${maxPinCount}.`
  );
}

/** The sentence for the opening notice that names a node the read's budget left with `kept` pins or entries. */
export function budgetCutNote(node: Node, kept: number): string {
  return (
    `The node "${node.state.name}" (id ${node.id}) in the graph "${node.graph.name}" asked for pins or entries past the ` +
    `${projectPinBudget} that a project may ask for in all; it keeps ${kept}.`
  );
}

/**
 * A node the budget cut down holds the count it kept in its count properties (those with an
 * upper bound), so its next build, and the next save, agree with the pins it has.
 */
export function holdCountProperties(node: Node, kept: number): void {
  untrack(() => {
    for (const definition of Object.values(node.schema.properties)) {
      if (isResourceProperty(definition) || isChoiceProperty(definition) || definition.max === undefined) continue;
      node.setProperty(definition.id!, kept);
    }
  });
}

/**
 * The stored links without those that reach a pin a cut-down node no longer has, so that the
 * next save does not carry them (a link to input "50000000" would make the next read cut it again).
 */
export function linksOfPinsKept(connections: SerializedConnection[], cutDown: ReadonlyMap<number, Node>): SerializedConnection[] {
  if (cutDown.size === 0) return connections;
  return connections.filter(({ from, to }) => {
    const source = cutDown.get(from.node);
    if (source !== undefined && source.output(from.output) === undefined) return false;
    const target = cutDown.get(to.node);
    return target === undefined || target.input(to.input) !== undefined;
  });
}
