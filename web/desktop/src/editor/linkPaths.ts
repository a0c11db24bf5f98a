import { DataInput, DataOutput, parsePinRef, type AnyPin, type Graph, type XY } from "@kestrolune/engine";
import type { LinkEnds } from "./canvas/linksNear";
import { typeColour } from "./typeColour";

export interface LinkLine {
  from: XY;
  to: XY;
  colour: string;
}

function findPin(graph: Graph, ref: string): AnyPin | undefined {
  const { nodeId, type, ioId } = parsePinRef(ref);
  const node = graph.nodes.get(nodeId);
  if (!node) return undefined;
  return type === "o" ? node.output(ioId) : node.input(ioId);
}

/**
 * The given links whose two pin centres are known, output end first. Links with a missing pin or
 * an unmeasured centre are skipped until they can be drawn.
 */
export function linkLines(graph: Graph, links: readonly LinkEnds[], centre: (pin: AnyPin) => XY | undefined): LinkLine[] {
  const lines: LinkLine[] = [];
  for (const link of links) {
    const output = findPin(graph, link.output);
    const input = findPin(graph, link.input);
    const from = output && centre(output);
    const to = input && centre(input);
    if (from && to) lines.push({ from, to, colour: input instanceof DataInput ? typeColour(input.type) : "white" });
  }
  return lines;
}

export function pinColour(pin: AnyPin): string {
  return pin instanceof DataInput || pin instanceof DataOutput ? typeColour(pin.type) : "white";
}
