import { batch, createMemo, createSelector, createSignal, For, onCleanup, onMount, Show, untrack } from "solid-js";
import { commentBoxesInRect, nodesInRect, type Graph, type Node, type XY } from "@kestrolune/engine";
import { CanvasContextMenu, startLongPress } from "./canvas/CanvasContextMenu";
import { wireCanvasInput } from "./canvas/canvasInput";
import { itemMenuEntries, menuItemAt, type ItemMenuEntry } from "./canvas/itemMenu";
import { createNearLinks } from "./canvas/linksNear";
import type { Rect } from "./canvas/spatialIndex";
import { createVisibleItems } from "./canvas/visibleItems";
import { CommentBoxView } from "./CommentBoxView";
import { useEditor } from "./context";
import { dispatch } from "./pinEvents";
import { toGraphSpace, toScreenSpace, type ViewTransform } from "./geometry";
import { GraphContext, type GraphContextValue } from "./graphContext";
import type { GraphState, SelectionItem } from "./graphState";
import { LinkLayer } from "./LinkLayer";
import { CANVAS_BACKGROUND, FOCUS_COLOUR } from "./nodeColours";
import { NodeView } from "./NodeView";

export interface GraphCanvasProps {
  graph: Graph;
  state: GraphState;
  onItemsSelected(items: SelectionItem[]): void;
  onScaleChange(scale: number): void;
  onTranslateChange(translate: XY): void;
  onBoundsChange(bounds: XY): void;
  onSizeChange(size: { width: number; height: number }): void;
  onMouseDown(event: PointerEvent): void;
  onMouseEnter?(event: PointerEvent): void;
  onMouseMove?(event: PointerEvent): void;
  onMouseLeave?(event: PointerEvent): void;
}

const itemKey = (item: SelectionItem) => `${item.type}:${item.id}`;

export function GraphCanvas(props: GraphCanvasProps) {
  const ctx = useEditor();
  let element: HTMLDivElement | undefined;
  const [offset, setOffset] = createSignal<XY>({ x: 0, y: 0 }, { equals: (a, b) => a.x === b.x && a.y === b.y });
  const [size, setSize] = createSignal({ width: 0, height: 0 }, { equals: (a, b) => a.width === b.width && a.height === b.height });
  const [pointer, setPointer] = createSignal<XY>();
  const [selectionRect, setSelectionRect] = createSignal<Rect>();
  const [renaming, setRenaming] = createSignal<SelectionItem>();
  const [menuItem, setMenuItem] = createSignal<SelectionItem>();

  const view = (): ViewTransform => ({ translate: props.state.translate, scale: props.state.scale });
  const graphPoint = (p: XY) => toGraphSpace(p, untrack(view), untrack(offset));

  const measureBounds = () => {
    if (!element) return;
    const rect = element.getBoundingClientRect();
    setOffset({ x: rect.left, y: rect.top });
    props.onBoundsChange({ x: rect.left, y: rect.top });
  };
  const setView = (next: ViewTransform) =>
    batch(() => {
      if (next.scale !== untrack(() => props.state.scale)) props.onScaleChange(next.scale);
      props.onTranslateChange(next.translate);
    });

  const selectedKeys = createMemo(() => new Set(props.state.selectedItemIds.map(itemKey)));
  const isSelected = createSelector(selectedKeys, (key: string, keys) => keys.has(key));
  const isRenaming = createSelector(() => (renaming() ? itemKey(renaming()!) : undefined));

  const visible = createVisibleItems({
    graph: () => props.graph,
    view,
    size,
    nodeSizes: ctx.nodeSizes,
    pinned: () => {
      const item = renaming();
      return { nodes: item?.type === "node" ? [item.id] : [], boxes: item?.type === "commentBox" ? [item.id] : [] };
    },
  });

  const nearLinks = createNearLinks({ graph: () => props.graph, view, size, placed: visible.placed, nodeRect: visible.nodeRect });

  // One observer for every mounted node view: a size change re-measures that node's pins.
  const measured = new Map<Element, { node: Node; measurePins(): void }>();
  const nodeObserver = new ResizeObserver((entries) =>
    batch(() => {
      for (const entry of entries) {
        const view = measured.get(entry.target);
        if (!view) continue;
        ctx.nodeSizes.set(view.node, { width: entry.contentRect.width, height: entry.contentRect.height });
        view.measurePins();
        visible.remeasured(view.node);
      }
    }),
  );
  onCleanup(() => nodeObserver.disconnect());

  const nodesInBox = (box: { position: XY; size: XY }): Node[] => {
    const rect = { x: box.position.x, y: box.position.y, width: box.size.x, height: box.size.y };
    return [...nodesInRect(props.graph.nodes.values(), rect, (node) => ctx.nodeSizes.get(node))];
  };

  let input: ReturnType<typeof wireCanvasInput> | undefined;

  const graphContext: GraphContextValue = {
    model: () => props.graph,
    get state() {
      return props.state;
    },
    offset,
    toGraphSpace: (p) => toGraphSpace(p, view(), offset()),
    toScreenSpace: (p) => toScreenSpace(p, view(), offset()),
    selectOnly: (item) => props.onItemsSelected([item]),
    isSelected: (item) => isSelected(itemKey(item)),
    isRenaming: (item) => isRenaming(itemKey(item)),
    setRenaming,
    headerPress: (event, item) => {
      startLongPress(event);
      if (event.button === 0) input?.itemPress(event, item);
    },
    measureNode: (node, nodeElement, measurePins) => {
      measured.set(nodeElement, { node, measurePins });
      nodeObserver.observe(nodeElement);
      return () => {
        measured.delete(nodeElement);
        nodeObserver.unobserve(nodeElement);
      };
    },
  };

  const menuEntries = (): ItemMenuEntry[] => {
    const item = menuItem();
    if (!item) return [];
    const node = item.type === "node" ? props.graph.nodes.get(item.id) : undefined;
    const box = item.type === "commentBox" ? props.graph.commentBoxes.get(item.id) : undefined;
    const deleteBox = (withNodes: boolean) => {
      if (box) props.graph.deleteCommentbox(box, (n) => ctx.nodeSizes.get(n), withNodes);
      ctx.save();
    };
    return itemMenuEntries(item, {
      rename: () => setRenaming(item),
      folded: node?.state.foldPins,
      toggleFold: () => {
        if (node) node.state.foldPins = !node.state.foldPins;
        ctx.save();
      },
      delete: () => {
        if (node) props.graph.deleteNode(node);
        else deleteBox(false);
        if (node) ctx.save();
      },
      deleteWithNodes: () => deleteBox(true),
    });
  };
  const onMenuTarget = (event: MouseEvent): boolean => {
    const item = menuItemAt(event.target as Element | null);
    if (!item) return false;
    setMenuItem(item);
    props.onItemsSelected([item]);
    return true;
  };

  const onWindowMove = (event: PointerEvent) => {
    const status = untrack(() => ctx.state.status);
    if (status === "pinDragMode" || status === "connectionAssignMode") setPointer({ x: event.clientX, y: event.clientY });
  };

  onMount(() => {
    if (!element) return;
    measureBounds();
    const rect = element.getBoundingClientRect();
    setSize({ width: Math.round(rect.width), height: Math.round(rect.height) });
    props.onSizeChange(untrack(size));
    const observer = new ResizeObserver((entries) => {
      const last = entries[entries.length - 1];
      if (!last) return;
      const next = { width: Math.round(last.contentRect.width), height: Math.round(last.contentRect.height) };
      const old = untrack(size);
      if (next.width !== old.width || next.height !== old.height) {
        setSize(next);
        props.onSizeChange(next);
      }
      measureBounds();
    });
    observer.observe(element);
    input = wireCanvasInput(element, {
      view: () => untrack(view),
      offset: () => untrack(offset),
      setView,
      toGraph: graphPoint,
      selection: () => untrack(() => props.state.selectedItemIds.map((entry) => ({ ...entry }))),
      select: (items) => props.onItemsSelected(items),
      startPositions: (selection) => {
        const starts = new Map<SelectionItem, XY>();
        const taken = new Set<Node>();
        for (const entry of selection) {
          if (entry.type === "node") {
            const node = props.graph.nodes.get(entry.id);
            if (node && !taken.has(node)) {
              taken.add(node);
              starts.set({ type: "node", id: node.id }, { ...node.state.position });
            }
          } else {
            const box = props.graph.commentBoxes.get(entry.id);
            if (!box) continue;
            starts.set({ type: "commentBox", id: box.id }, { ...box.position });
            for (const node of nodesInBox(box)) {
              if (taken.has(node)) continue;
              taken.add(node);
              starts.set({ type: "node", id: node.id }, { ...node.state.position });
            }
          }
        }
        return starts;
      },
      moveAll: (starts, delta) =>
        batch(() => {
          for (const [item, start] of starts) {
            const next = { x: start.x + delta.x, y: start.y + delta.y };
            if (item.type === "node") props.graph.nodes.get(item.id)?.setPosition(next);
            else {
              const box = props.graph.commentBoxes.get(item.id);
              if (box) box.position = next;
            }
          }
        }),
      itemsInside: (rect) => {
        const nodes = nodesInRect(props.graph.nodes.values(), rect, (node) => ctx.nodeSizes.get(node));
        const boxes = commentBoxesInRect(props.graph.commentBoxes.values(), rect);
        const items: SelectionItem[] = [];
        for (const node of props.graph.nodes.values()) if (nodes.has(node)) items.push({ type: "node", id: node.id });
        for (const box of props.graph.commentBoxes.values()) if (boxes.has(box)) items.push({ type: "commentBox", id: box.id });
        return items;
      },
      show: setSelectionRect,
      save: () => ctx.save(),
      onPanActive: () => dispatch(ctx, { type: "panStarted" }),
      onCanvasPress: (event) => props.onMouseDown(event),
      onCanvasRelease: (event, endedPan) => {
        // A right release on a header or title belongs to that item's menu, not the node menu.
        if (event.button === 2 && menuItemAt(event.target as Element | null)) return;
        dispatch(ctx, {
          type: "canvasRelease",
          button: event.button,
          position: { x: event.clientX, y: event.clientY },
          graph: props.state,
          endedPan,
        });
      },
    });
    window.addEventListener("resize", measureBounds);
    window.addEventListener("pointermove", onWindowMove);
    onCleanup(() => {
      observer.disconnect();
      input?.dispose();
      window.removeEventListener("resize", measureBounds);
      window.removeEventListener("pointermove", onWindowMove);
    });
  });

  return (
    <GraphContext.Provider value={graphContext}>
      <CanvasContextMenu entries={menuEntries()} onTarget={onMenuTarget}>
        <div
          ref={element}
          class="relative h-full w-full touch-none select-none overflow-hidden"
          data-testid="graph-canvas"
          data-mounted-nodes={visible.nodes().length}
          style={{ background: CANVAS_BACKGROUND }}
          onPointerDown={(event) => input?.onPointerDown(event)}
          onPointerUp={(event) => input?.onPointerUp(event)}
          onPointerEnter={(event) => props.onMouseEnter?.(event)}
          onPointerMove={(event) => props.onMouseMove?.(event)}
          onPointerLeave={(event) => props.onMouseLeave?.(event)}
        >
          <LinkLayer size={size()} pointer={pointer} links={nearLinks} />
          {/* The one transformed layer: panning and zooming change its transform and nothing else. */}
          <div
            class="pointer-events-none absolute left-0 top-0 h-0 w-0 origin-top-left [&>*]:pointer-events-auto"
            data-testid="item-layer"
            style={{ transform: `scale(${props.state.scale}) translate(${-props.state.translate.x}px, ${-props.state.translate.y}px)` }}
          >
            <For each={visible.boxes()}>{(box) => <CommentBoxView box={box} />}</For>
            <For each={visible.nodes()}>{(node) => <NodeView node={node} />}</For>
            <Show when={selectionRect()}>
              {(rect) => (
                <div
                  class="pointer-events-none absolute left-0 top-0 rounded"
                  data-testid="selection-rect"
                  style={{
                    transform: `translate(${rect().x}px, ${rect().y}px)`,
                    width: `${rect().width}px`,
                    height: `${rect().height}px`,
                    border: `1px solid ${FOCUS_COLOUR}`,
                    background: "rgba(234, 179, 8, 0.1)",
                  }}
                />
              )}
            </Show>
          </div>
        </div>
      </CanvasContextMenu>
    </GraphContext.Provider>
  );
}
