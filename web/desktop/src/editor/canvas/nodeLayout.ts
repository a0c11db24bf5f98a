import { untrack } from "solid-js";
import { DataInput, pinIsConnected, type AnyPin, type Node, type XY } from "@kestrolune/engine";

/**
 * The node view's box model, written down so a node that was never on screen still has a size
 * and pin centres (for links to it, rectangles and comment boxes) until it is measured.
 */
const BORDER = 2;
const HEADER = 24;
const PADDING = 8;
const COLUMN_GAP = 16;
const ROW = 20;
const ROW_GAP = 10;
const GLYPH = 14;
const INLINE_GAP = 6;
const VALUE_EDITOR = 64;
const EXPAND_BUTTON = 16;
/** A rough average advance of the node's 12 px text. */
const CHAR_WIDTH = 7;

export interface PinRowShape {
  name: string;
  /** A data input without a link shows its value editor after the name. */
  editor?: boolean;
}

export interface NodeShape {
  name: string;
  inputs: PinRowShape[];
  outputs: PinRowShape[];
  /** Some pins are folded away, so the expand button shows. */
  someHidden: boolean;
}

const textWidth = (text: string) => text.length * CHAR_WIDTH;

function rowWidth(row: PinRowShape): number {
  let width = GLYPH;
  if (row.name) width += INLINE_GAP + textWidth(row.name);
  if (row.editor) width += INLINE_GAP + VALUE_EDITOR;
  return width;
}

/** The node's outer (border box) size as the view lays it out. */
export function estimateBox(shape: NodeShape): { width: number; height: number } {
  const inputs = Math.max(0, ...shape.inputs.map(rowWidth));
  const outputs = Math.max(0, ...shape.outputs.map(rowWidth));
  const body = PADDING + inputs + COLUMN_GAP + outputs + PADDING;
  const header = PADDING + textWidth(shape.name) + PADDING;
  const rows = Math.max(shape.inputs.length, shape.outputs.length);
  const columns = rows === 0 ? 0 : rows * ROW + (rows - 1) * ROW_GAP;
  return {
    width: BORDER + Math.max(body, header) + BORDER,
    height: BORDER + HEADER + PADDING + columns + PADDING + (shape.someHidden ? EXPAND_BUTTON : 0) + BORDER,
  };
}

/** The centre of a listed pin's glyph relative to the node's top-left corner. */
export function estimatePinOffset(box: { width: number }, side: "input" | "output", row: number): XY {
  const x = BORDER + PADDING + GLYPH / 2;
  return { x: side === "input" ? x : box.width - x, y: BORDER + HEADER + PADDING + row * (ROW + ROW_GAP) + ROW / 2 };
}

/** The pins a node view lists: all, or only the linked ones while folded. */
export function listedPins(node: Node): { inputs: readonly AnyPin[]; outputs: readonly AnyPin[] } {
  if (!node.state.foldPins) return { inputs: node.state.inputs, outputs: node.state.outputs };
  return {
    inputs: node.state.inputs.filter((pin) => pinIsConnected(pin)),
    outputs: node.state.outputs.filter((pin) => pinIsConnected(pin)),
  };
}

export function nodeShape(node: Node): NodeShape {
  const { inputs, outputs } = listedPins(node);
  return {
    name: node.state.name,
    inputs: inputs.map((pin) => ({ name: pin.name ?? "", editor: pin instanceof DataInput && !pinIsConnected(pin) })),
    outputs: outputs.map((pin) => ({ name: pin.name ?? "" })),
    someHidden: inputs.length + outputs.length < node.state.inputs.length + node.state.outputs.length,
  };
}

/**
 * A never-measured pin's centre offset, or undefined while the pin is folded away. A reactive
 * reader follows the node's pin lists and folding, which move rows; names and value editors only
 * change widths and are read untracked, so estimating thousands of off-screen pins creates no
 * signal per pin. The estimate is replaced by the measured offset once the node is on screen.
 */
export function estimatedPinOffset(pin: AnyPin): XY | undefined {
  const node = pin.node as Node;
  void node.state.inputs;
  void node.state.outputs;
  void node.state.foldPins;
  return untrack(() => {
    const { inputs, outputs } = listedPins(node);
    const inputRow = inputs.indexOf(pin);
    const outputRow = inputRow === -1 ? outputs.indexOf(pin) : -1;
    if (inputRow === -1 && outputRow === -1) return undefined;
    const box = estimateBox(nodeShape(node));
    return inputRow !== -1 ? estimatePinOffset(box, "input", inputRow) : estimatePinOffset(box, "output", outputRow);
  });
}
