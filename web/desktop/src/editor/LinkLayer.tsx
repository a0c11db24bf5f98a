import { createEffect, createMemo, onCleanup } from "solid-js";
import { isOutputPin, type XY } from "@kestrolune/engine";
import { useEditor } from "./context";
import { curveMayShow, linkCurve, type ViewTransform } from "./geometry";
import { useGraph } from "./graphContext";
import type { LinkEnds } from "./canvas/linksNear";
import { linkLines, pinColour, type LinkLine } from "./linkPaths";

interface Frame {
  lines: LinkLine[];
  preview: LinkLine | undefined;
  view: ViewTransform;
}

function drawLine(context: CanvasRenderingContext2D, line: LinkLine, view: ViewTransform): void {
  const curve = linkCurve(line.from, line.to, view);
  context.beginPath();
  context.lineWidth = curve.width;
  context.strokeStyle = line.colour;
  context.moveTo(curve.start.x, curve.start.y);
  context.bezierCurveTo(curve.control1.x, curve.control1.y, curve.control2.x, curve.control2.y, curve.end.x, curve.end.y);
  context.stroke();
}

/**
 * The links of the shown graph on one 2D canvas below the items. What to draw is gathered
 * reactively from the links the canvas found near the view (`links`); the drawing itself happens
 * at most once per animation frame.
 */
export function LinkLayer(props: {
  size: { width: number; height: number };
  pointer: () => XY | undefined;
  links: () => readonly LinkEnds[];
}) {
  const ctx = useEditor();
  const graph = useGraph();
  let canvas: HTMLCanvasElement | undefined;
  let pending: Frame | undefined;
  let frameRequest = 0;

  const draw = () => {
    frameRequest = 0;
    const frame = pending;
    // A canvas drawn on the CPU: an accelerated one is a compositing layer of its own, and every
    // node view above it then needs a layer too, which made the web view's first frame with a
    // screenful of nodes take about twice as long to show. The lines are cheap to draw either way.
    const context = canvas?.getContext("2d", { willReadFrequently: true });
    if (!frame || !canvas || !context) return;
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(props.size.width * ratio);
    const height = Math.round(props.size.height * ratio);
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.clearRect(0, 0, props.size.width, props.size.height);
    context.globalAlpha = 0.75;
    // Links wholly outside the view are skipped, so panning a large graph costs what is on screen.
    const visible = {
      x: frame.view.translate.x,
      y: frame.view.translate.y,
      width: props.size.width / frame.view.scale,
      height: props.size.height / frame.view.scale,
    };
    let drawn = 0;
    for (const line of frame.lines) {
      if (!curveMayShow(line.from, line.to, visible, frame.view.scale)) continue;
      drawLine(context, line, frame.view);
      drawn++;
    }
    if (frame.preview) drawLine(context, frame.preview, frame.view);
    canvas.dataset.drawnLinks = String(drawn);
  };

  // Lines are gathered again only when those links, their pins or centres change; a pan or zoom
  // within the gathered area reuses them.
  const lines = createMemo(() => linkLines(graph.model(), props.links(), (pin) => ctx.pinPositions.get(pin)));
  const preview = createMemo<LinkLine | undefined>(() => {
    const state = ctx.state;
    if (state.status !== "pinDragMode" && state.status !== "connectionAssignMode") return undefined;
    const start = ctx.pinPositions.get(state.pin);
    const farClient = state.state.status === "schemaMenuOpen" ? state.state.position : props.pointer();
    if (!start || !farClient) return undefined;
    const far = graph.toGraphSpace(farClient);
    const colour = pinColour(state.pin);
    return isOutputPin(state.pin) ? { from: start, to: far, colour } : { from: far, to: start, colour };
  });

  createEffect(() => {
    const view = { translate: { ...graph.state.translate }, scale: graph.state.scale };
    void props.size.width;
    void props.size.height;
    pending = { lines: lines(), preview: preview(), view };
    if (frameRequest === 0) frameRequest = requestAnimationFrame(draw);
  });
  onCleanup(() => cancelAnimationFrame(frameRequest));

  return (
    <canvas
      ref={canvas}
      class="pointer-events-none absolute left-0 top-0"
      data-testid="link-layer"
      style={{ width: `${props.size.width}px`, height: `${props.size.height}px` }}
    />
  );
}
