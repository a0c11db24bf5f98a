import { batch, createSignal, For, onCleanup, onMount, Show, untrack } from "solid-js";
import { commentBoxesInRect, nodesInRect, type Graph, type Node, type XY } from "@kestrolune/engine";
import { CommentBoxView } from "./CommentBoxView";
import { useEditor } from "./context";
import { dispatch } from "./pinEvents";
import {
  dragDelta,
  panIsActive,
  panTranslate,
  spanRect,
  toGraphSpace,
  toScreenSpace,
  wheelAction,
  zoomAbout,
} from "./geometry";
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

function sameItem(a: SelectionItem, b: SelectionItem): boolean {
  return a.type === b.type && a.id === b.id;
}

/** Runs `onMove` for each pointer move until the next button release anywhere. */
function followPointer(onMove: (event: PointerEvent) => void, onUp: (event: PointerEvent) => void): void {
  const up = (event: PointerEvent) => {
    window.removeEventListener("pointermove", onMove);
    window.removeEventListener("pointerup", up);
    onUp(event);
  };
  window.addEventListener("pointermove", onMove);
  window.addEventListener("pointerup", up);
}

export function GraphCanvas(props: GraphCanvasProps) {
  const ctx = useEditor();
  let element: HTMLDivElement | undefined;
  const [offset, setOffset] = createSignal<XY>({ x: 0, y: 0 }, { equals: (a, b) => a.x === b.x && a.y === b.y });
  const [size, setSize] = createSignal({ width: 0, height: 0 });
  const [pointer, setPointer] = createSignal<XY>();
  const [selectionRect, setSelectionRect] = createSignal<{ x: number; y: number; width: number; height: number }>();
  let panEndedAt = -1;
  let panActive = false;

  const view = () => ({ translate: props.state.translate, scale: props.state.scale });
  const graphPoint = (p: XY) => toGraphSpace(p, untrack(view), untrack(offset));

  const measureBounds = () => {
    if (!element) return;
    const rect = element.getBoundingClientRect();
    setOffset({ x: rect.left, y: rect.top });
    props.onBoundsChange({ x: rect.left, y: rect.top });
  };

  const zoom = (p: XY, step: number) => {
    const next = zoomAbout(untrack(view), untrack(offset), p, step);
    batch(() => {
      props.onScaleChange(next.scale);
      props.onTranslateChange(next.translate);
    });
  };

  const graphContext: GraphContextValue = {
    model: () => props.graph,
    get state() {
      return props.state;
    },
    offset,
    toGraphSpace: (p) => toGraphSpace(p, view(), offset()),
    toScreenSpace: (p) => toScreenSpace(p, view(), offset()),
    selectOnly: (item) => props.onItemsSelected([item]),
    itemPress: (event, item) => itemPress(event, item),
  };

  const nodesInBox = (box: { position: XY; size: XY }): Node[] => {
    const rect = { x: box.position.x, y: box.position.y, width: box.size.x, height: box.size.y };
    return [...nodesInRect(props.graph.nodes.values(), rect, (node) => ctx.nodeSizes.get(node))];
  };

  function itemPress(event: PointerEvent | MouseEvent, item: SelectionItem): void {
    const selection = untrack(() => props.state.selectedItemIds.map((entry) => ({ ...entry })));
    if (selection.length === 0) {
      props.onItemsSelected([item]);
      return;
    }
    const toggle = event.ctrlKey || event.metaKey;
    const wasSelected = selection.some((entry) => sameItem(entry, item));
    let current = selection;
    if (toggle && !wasSelected) current = [...selection, item];
    else if (!toggle && !wasSelected) current = [item];
    if (current !== selection) props.onItemsSelected(current);

    const nodeStarts = new Map<Node, XY>();
    const boxStarts = new Map<number, XY>();
    for (const entry of current) {
      if (entry.type === "node") {
        const node = props.graph.nodes.get(entry.id);
        if (node) nodeStarts.set(node, { ...node.state.position });
      } else {
        const box = props.graph.commentBoxes.get(entry.id);
        if (!box) continue;
        boxStarts.set(box.id, { ...box.position });
        for (const node of nodesInBox(box)) if (!nodeStarts.has(node)) nodeStarts.set(node, { ...node.state.position });
      }
    }
    const press = graphPoint({ x: event.clientX, y: event.clientY });
    let moved = false;
    followPointer(
      (move) => {
        moved = true;
        const delta = dragDelta(press, graphPoint({ x: move.clientX, y: move.clientY }), move.shiftKey);
        batch(() => {
          for (const [node, start] of nodeStarts) node.setPosition({ x: start.x + delta.x, y: start.y + delta.y });
          for (const [id, start] of boxStarts) {
            const box = props.graph.commentBoxes.get(id);
            if (box) box.position = { x: start.x + delta.x, y: start.y + delta.y };
          }
        });
      },
      () => {
        if (!moved) {
          if (toggle && wasSelected) props.onItemsSelected(current.filter((entry) => !sameItem(entry, item)));
          else if (!toggle) props.onItemsSelected([item]);
        }
        ctx.save();
      },
    );
  }

  const startRectangle = (event: PointerEvent) => {
    const start = graphPoint({ x: event.clientX, y: event.clientY });
    followPointer(
      (move) => {
        const rect = spanRect(start, graphPoint({ x: move.clientX, y: move.clientY }));
        setSelectionRect(rect);
        const nodes = nodesInRect(props.graph.nodes.values(), rect, (node) => ctx.nodeSizes.get(node));
        const boxes = commentBoxesInRect(props.graph.commentBoxes.values(), rect);
        const items: SelectionItem[] = [];
        for (const node of props.graph.nodes.values()) if (nodes.has(node)) items.push({ type: "node", id: node.id });
        for (const box of props.graph.commentBoxes.values()) if (boxes.has(box)) items.push({ type: "commentBox", id: box.id });
        props.onItemsSelected(items);
      },
      () => setSelectionRect(undefined),
    );
  };

  const startPan = (event: PointerEvent) => {
    const startClient = { x: event.clientX, y: event.clientY };
    const startTranslate = { ...untrack(() => props.state.translate) };
    panActive = false;
    followPointer(
      (move) => {
        const p = { x: move.clientX, y: move.clientY };
        if (!panActive && !panIsActive(startClient, p)) return;
        if (!panActive) {
          panActive = true;
          document.documentElement.style.cursor = "grabbing";
          dispatch(ctx, { type: "panStarted" });
        }
        props.onTranslateChange(panTranslate(startTranslate, startClient, p, untrack(() => props.state.scale)));
      },
      () => {
        if (panActive) {
          panEndedAt = performance.now();
          document.documentElement.style.cursor = "";
        }
        panActive = false;
      },
    );
  };

  const onPointerDown = (event: PointerEvent) => {
    props.onMouseDown(event);
    if (event.button === 0) startRectangle(event);
    else if (event.button === 2) startPan(event);
  };

  const onPointerUp = (event: PointerEvent) => {
    // The window's release listener of the pan runs after this one; both see the same event.
    const endedPan = panActive || performance.now() - panEndedAt < 1;
    dispatch(ctx, {
      type: "canvasRelease",
      button: event.button,
      position: { x: event.clientX, y: event.clientY },
      graph: props.state,
      endedPan,
    });
  };

  const onWheel = (event: WheelEvent) => {
    event.preventDefault();
    const legacy = event as WheelEvent & { wheelDeltaX?: number; wheelDeltaY?: number };
    const action = wheelAction({
      deltaX: event.deltaX,
      deltaY: event.deltaY,
      wheelDeltaX: legacy.wheelDeltaX,
      wheelDeltaY: legacy.wheelDeltaY,
      ctrlKey: event.ctrlKey,
    });
    if (action.kind === "zoom") zoom({ x: event.clientX, y: event.clientY }, action.step);
    else {
      const t = untrack(() => props.state.translate);
      props.onTranslateChange({ x: t.x + action.dx, y: t.y + action.dy });
    }
  };

  // Pinch gestures, where the web view reports them.
  let previousGesture = 1;
  const onGestureStart = () => {
    previousGesture = 1;
  };
  const onGestureChange = (event: Event) => {
    const gesture = event as Event & { scale: number; clientX: number; clientY: number };
    event.preventDefault();
    let r = gesture.scale;
    let sign = 1;
    if (r < 1) {
      sign = -1;
      r = 1 / r;
      if (previousGesture < 1) previousGesture = 1 / previousGesture;
    }
    zoom({ x: gesture.clientX, y: gesture.clientY }, (r - previousGesture) * sign);
    previousGesture = gesture.scale;
  };

  const onWindowMove = (event: PointerEvent) => {
    const status = untrack(() => ctx.state.status);
    if (status === "pinDragMode" || status === "connectionAssignMode") setPointer({ x: event.clientX, y: event.clientY });
  };

  onMount(() => {
    if (!element) return;
    measureBounds();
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
    element.addEventListener("wheel", onWheel, { passive: false });
    element.addEventListener("gesturestart", onGestureStart);
    element.addEventListener("gesturechange", onGestureChange);
    window.addEventListener("resize", measureBounds);
    window.addEventListener("pointermove", onWindowMove);
    onCleanup(() => {
      observer.disconnect();
      element?.removeEventListener("wheel", onWheel);
      element?.removeEventListener("gesturestart", onGestureStart);
      element?.removeEventListener("gesturechange", onGestureChange);
      window.removeEventListener("resize", measureBounds);
      window.removeEventListener("pointermove", onWindowMove);
    });
  });

  return (
    <GraphContext.Provider value={graphContext}>
      <div
        ref={element}
        class="relative h-full w-full touch-none select-none overflow-hidden"
        data-testid="graph-canvas"
        style={{ background: CANVAS_BACKGROUND }}
        onPointerDown={onPointerDown}
        onPointerUp={onPointerUp}
        onPointerEnter={(event) => props.onMouseEnter?.(event)}
        onPointerMove={(event) => props.onMouseMove?.(event)}
        onPointerLeave={(event) => props.onMouseLeave?.(event)}
      >
        <LinkLayer size={size()} pointer={pointer} />
        <div
          class="pointer-events-none absolute left-0 top-0 origin-top-left"
          style={{ width: "500%", height: "500%", transform: `scale(${props.state.scale})` }}
        >
          <div
            class="absolute left-0 top-0 h-full w-full [&>*]:pointer-events-auto"
            data-testid="item-layer"
            style={{ transform: `translate(${-props.state.translate.x}px, ${-props.state.translate.y}px)` }}
          >
            <For each={[...props.graph.commentBoxes.values()]}>
              {(box) => <CommentBoxView box={box} onSelected={() => props.onItemsSelected([{ type: "commentBox", id: box.id }])} />}
            </For>
            <For each={[...props.graph.nodes.values()]}>
              {(node) => <NodeView node={node} onSelected={() => props.onItemsSelected([{ type: "node", id: node.id }])} />}
            </For>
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
      </div>
    </GraphContext.Provider>
  );
}
