import { untrack } from "solid-js";
import type { Node } from "@kestrolune/engine";
import { estimateBox, nodeShape } from "./nodeLayout";

export interface Size {
  width: number;
  height: number;
}

/**
 * Node sizes as the views last measured them, kept when a view leaves the screen. A node that was
 * never on screen answers the size its view would have, so rectangles, comment boxes and copies
 * treat it as they treat a measured one. Outside the reactive graph: reading a size subscribes
 * to nothing.
 */
export class NodeSizes {
  private readonly measuredSizes = new WeakMap<Node, Size>();

  get(node: Node): Size {
    return this.measuredSizes.get(node) ?? untrack(() => estimateBox(nodeShape(node)));
  }

  /** Only what a view measured; undefined for a node that was never on screen. */
  measured(node: Node): Size | undefined {
    return this.measuredSizes.get(node);
  }

  set(node: Node, size: Size): void {
    this.measuredSizes.set(node, size);
  }
}
