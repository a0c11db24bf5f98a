import { createComputed, createMemo, createSignal, mapArray, onCleanup, untrack, type Accessor } from "solid-js";
import type { CommentBox, Graph, Node } from "@kestrolune/engine";
import type { ViewTransform } from "../geometry";
import type { NodeSizes } from "./nodeSizes";
import { fewPerSpot } from "./fewPerSpot";
import { rectsMeet, SpatialIndex, type Rect } from "./spatialIndex";

/**
 * Items within this share of the view's extent beyond its edges are mounted too, from the second
 * frame on: the first frame mounts only what is in the view, so it is shown sooner.
 */
const MOUNT_MARGIN = 0.25;
/** Mounted items stay until they are this far out, so a small pan back and forth rebuilds nothing. */
const KEEP_MARGIN = 0.75;
/** The most views mounted for items stacked on one spot; no hand-made graph stacks this many. */
const MOST_PER_SPOT = 32;

export interface VisibleItemsOptions {
  graph: Accessor<Graph>;
  view: Accessor<ViewTransform>;
  /** The canvas's content size in pixels. */
  size: Accessor<{ width: number; height: number }>;
  nodeSizes: NodeSizes;
  /** Items that stay mounted wherever they are (one being renamed, say). */
  pinned: Accessor<{ nodes: readonly number[]; boxes: readonly number[] }>;
}

export function viewArea(view: ViewTransform, size: { width: number; height: number }, margin: number): Rect {
  const width = size.width / view.scale;
  const height = size.height / view.scale;
  return {
    x: view.translate.x - width * margin,
    y: view.translate.y - height * margin,
    width: width * (1 + 2 * margin),
    height: height * (1 + 2 * margin),
  };
}

function sameList<T>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((item, i) => item === b[i]);
}

/**
 * The node and comment box views a canvas mounts: those in or near the view, found through an
 * index by position that follows every item's place and size.
 */
export function createVisibleItems(options: VisibleItemsOptions) {
  const nodeIndex = new SpatialIndex<Node>();
  const boxIndex = new SpatialIndex<CommentBox>();
  const [version, bump] = createSignal(undefined, { equals: false });

  // A frame callback runs as a frame starts; the one after it starts once that first frame is on
  // screen, and only then the margin's items are mounted.
  const [marginShown, showMargin] = createSignal(false);
  let frame = requestAnimationFrame(() => {
    frame = requestAnimationFrame(() => showMargin(true));
  });
  onCleanup(() => cancelAnimationFrame(frame));

  // One small computation per item keeps its index entry where the item is.
  const placeNode = (node: Node) => {
    const position = node.state.position;
    const size = options.nodeSizes.get(node);
    nodeIndex.set(node, { x: position.x, y: position.y, width: size.width, height: size.height });
    bump();
  };
  const trackedNodes = mapArray(
    () => [...options.graph().nodes.values()],
    (node) => {
      createComputed(() => placeNode(node));
      onCleanup(() => {
        nodeIndex.delete(node);
        bump();
      });
    },
  );
  const trackedBoxes = mapArray(
    () => [...options.graph().commentBoxes.values()],
    (box) => {
      createComputed(() => {
        boxIndex.set(box, { x: box.position.x, y: box.position.y, width: box.size.x, height: box.size.y });
        bump();
      });
      onCleanup(() => {
        boxIndex.delete(box);
        bump();
      });
    },
  );
  createComputed(trackedNodes);
  createComputed(trackedBoxes);

  const order = (a: { id: number }, b: { id: number }) => a.id - b.id;
  const mounted = <T extends { id: number }>(
    index: SpatialIndex<T>,
    pinnedIds: () => readonly number[],
    byId: (id: number) => T | undefined,
  ) => {
    let previous: T[] = [];
    return createMemo<T[]>(
      () => {
        version();
        const view = options.view();
        const size = options.size();
        const wanted = index.query(viewArea(view, size, marginShown() ? MOUNT_MARGIN : 0));
        const keptArea = viewArea(view, size, KEEP_MARGIN);
        for (const item of previous) {
          const rect = index.rect(item);
          if (rect && rectsMeet(rect, keptArea)) wanted.add(item);
        }
        const shown = new Set(fewPerSpot([...wanted].sort(order), (item) => index.rect(item), MOST_PER_SPOT));
        for (const id of pinnedIds()) {
          const item = byId(id);
          if (item) shown.add(item);
        }
        const next = [...shown].sort(order);
        if (sameList(next, previous)) return previous;
        previous = next;
        return next;
      },
      [],
      { equals: sameList },
    );
  };

  return {
    nodes: mounted(
      nodeIndex,
      () => options.pinned().nodes,
      (id) => options.graph().nodes.get(id),
    ),
    boxes: mounted(
      boxIndex,
      () => options.pinned().boxes,
      (id) => options.graph().commentBoxes.get(id),
    ),
    /** Changes whenever a node or comment box moves, resizes, comes or goes. */
    placed: version,
    /** Where a node lies by its position and (measured or estimated) size; reading it subscribes to nothing. */
    nodeRect: (node: Node): Rect | undefined => nodeIndex.rect(node),
    /** A view measured its node: its index entry takes the measured size. */
    remeasured: (node: Node) => {
      if (options.graph().nodes.get(node.id) === node) untrack(() => placeNode(node));
    },
  };
}
