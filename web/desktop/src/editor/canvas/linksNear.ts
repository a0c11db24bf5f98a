import { createMemo, untrack, type Accessor } from "solid-js";
import { parsePinRef, type Graph, type Node, type PinRef } from "@kestrolune/engine";
import type { ViewTransform } from "../geometry";
import { sameRect, type Rect } from "./spatialIndex";
import { viewArea } from "./visibleItems";

export interface LinkEnds {
  output: PinRef;
  input: PinRef;
}

/** Links are gathered for the view and this share of its extent beyond each edge. */
const LINK_MARGIN = 0.25;
/** A pin's centre lies inside its node's box; this covers the border and a size not yet measured again. */
const PIN_SLACK = 16;
/** The gathered area grows in steps of this many graph units, so a small pan or zoom gathers nothing anew. */
const AREA_STEP = 512;

/**
 * The area whose links the link layer gathers: the view with a margin, widened by the furthest a
 * curve bends beyond its ends (200 layer pixels), rounded outwards to whole steps.
 */
export function linkArea(view: ViewTransform, size: { width: number; height: number }): Rect {
  const area = viewArea(view, size, LINK_MARGIN);
  const bend = 200 / view.scale + PIN_SLACK;
  const left = Math.floor((area.x - bend) / AREA_STEP) * AREA_STEP;
  const top = Math.floor((area.y - PIN_SLACK) / AREA_STEP) * AREA_STEP;
  const right = Math.ceil((area.x + area.width + bend) / AREA_STEP) * AREA_STEP;
  const bottom = Math.ceil((area.y + area.height + PIN_SLACK) / AREA_STEP) * AREA_STEP;
  return { x: left, y: top, width: right - left, height: bottom - top };
}

export function sameLinks(a: readonly LinkEnds[], b: readonly LinkEnds[]): boolean {
  return a.length === b.length && a.every((link, i) => link.output === b[i]!.output && link.input === b[i]!.input);
}

/** Whether the box around both rectangles meets the area. */
function spanMeets(a: Rect, b: Rect, area: Rect): boolean {
  const left = Math.min(a.x, b.x);
  const right = Math.max(a.x + a.width, b.x + b.width);
  const top = Math.min(a.y, b.y);
  const bottom = Math.max(a.y + a.height, b.y + b.height);
  return right >= area.x && left <= area.x + area.width && bottom >= area.y && top <= area.y + area.height;
}

/**
 * The links, in the order of the graph's link table, whose two nodes span a box that meets
 * `area`: every link whose curve may cross it when the area is a `linkArea`. Only node
 * rectangles are read, so the cost per link is small and independent of pins. The caller
 * follows the table; node places are read untracked (it follows them as a whole).
 */
export function linksNear(graph: Graph, area: Rect, nodeRect: (node: Node) => Rect | undefined): LinkEnds[] {
  const entries = [...graph.connections];
  return untrack(() => {
    const rectOf = (ref: PinRef) => {
      const node = graph.nodes.get(parsePinRef(ref).nodeId);
      return node && nodeRect(node);
    };
    const near: LinkEnds[] = [];
    for (const [output, inputs] of entries) {
      if (parsePinRef(output).type === "i") continue;
      const from = rectOf(output);
      if (!from) continue;
      for (const input of inputs) {
        const to = rectOf(input);
        if (to && spanMeets(from, to, area)) near.push({ output, input });
      }
    }
    return near;
  });
}

export interface NearLinksOptions {
  graph: Accessor<Graph>;
  view: Accessor<ViewTransform>;
  size: Accessor<{ width: number; height: number }>;
  /** Changes whenever a node moves, resizes, comes or goes. */
  placed: Accessor<unknown>;
  nodeRect: (node: Node) => Rect | undefined;
}

/**
 * The links near the view, found again when the gathered area, the link table or a node's place
 * changes; the list keeps its identity while its links stay the same.
 */
export function createNearLinks(options: NearLinksOptions): Accessor<readonly LinkEnds[]> {
  const area = createMemo(() => linkArea(options.view(), options.size()), undefined, { equals: sameRect });
  return createMemo<readonly LinkEnds[]>(
    () => {
      options.placed();
      return linksNear(options.graph(), area(), options.nodeRect);
    },
    [],
    { equals: sameLinks },
  );
}
