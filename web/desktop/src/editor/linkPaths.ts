import { DataInput, DataOutput, parsePinRef, type AnyPin, type Graph, type XY } from "@kestrolune/engine";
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
 * Every link of the graph whose two pin centres are known, output end first. Links with a missing
 * pin or an unmeasured centre are skipped until they can be drawn.
 */
export function graphLinks(graph: Graph, centre: (pin: AnyPin) => XY | undefined): LinkLine[] {
  const lines: LinkLine[] = [];
  for (const [outputRef, inputRefs] of graph.connections) {
    if (parsePinRef(outputRef).type === "i") continue;
    const output = findPin(graph, outputRef);
    if (!output) continue;
    const from = centre(output);
    if (!from) continue;
    for (const inputRef of inputRefs) {
      const input = findPin(graph, inputRef);
      if (!input) continue;
      const to = centre(input);
      if (!to) continue;
      lines.push({ from, to, colour: input instanceof DataInput ? typeColour(input.type) : "white" });
    }
  }
  return lines;
}

export function pinColour(pin: AnyPin): string {
  return pin instanceof DataInput || pin instanceof DataOutput ? typeColour(pin.type) : "white";
}
