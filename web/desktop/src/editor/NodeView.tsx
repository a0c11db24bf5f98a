import { createEffect, createMemo, createSignal, For, on, onCleanup, onMount, Show } from "solid-js";
import { DataInput, nodeRan, type AnyPin, type Node } from "@kestrolune/engine";
import { InputValueEditor, type EditableInput } from "@kestrolune/ui";
import { listedPins } from "./canvas/nodeLayout";
import { useEditor } from "./context";
import { useGraph } from "./graphContext";
import { FOCUS_COLOUR, nodeHeaderColour } from "./nodeColours";
import { PinGlyph, pinIsLinked } from "./PinGlyph";
import { createItemTitle } from "./itemTitle";
import { RenameField } from "./RenameField";
import { dispatch } from "./pinEvents";
import { createRunFlash } from "./runFlash";

/**
 * Pin rows a node view adds per frame. A node with a thousand pins (read from a file, say) draws
 * its first rows at once and the rest over the next frames, so it neither holds back the frame
 * that shows the canvas nor keeps the page from answering.
 */
const ROWS_PER_FRAME = 100;

function firstRows(pins: readonly AnyPin[], count: number): readonly AnyPin[] {
  return pins.length <= count ? pins : pins.slice(0, count);
}

export function NodeView(props: { node: Node }) {
  const ctx = useEditor();
  const graph = useGraph();
  const item = { type: "node" as const, id: props.node.id };
  const [flash, setFlash] = createSignal(0);
  let element: HTMLDivElement | undefined;
  const glyphs = new Map<AnyPin, HTMLElement>();

  const listed = createMemo(() => listedPins(props.node));
  const [drawnRows, setDrawnRows] = createSignal(ROWS_PER_FRAME);
  const inputs = createMemo(() => firstRows(listed().inputs, drawnRows()));
  const outputs = createMemo(() => firstRows(listed().outputs, drawnRows()));
  createEffect(() => {
    const { inputs: all, outputs: allOutputs } = listed();
    if (Math.max(all.length, allOutputs.length) <= drawnRows()) return;
    const frame = requestAnimationFrame(() => setDrawnRows((rows) => rows + ROWS_PER_FRAME));
    onCleanup(() => cancelAnimationFrame(frame));
  });
  const somePinHidden = () =>
    listed().inputs.length + listed().outputs.length < props.node.state.inputs.length + props.node.state.outputs.length;

  // Pin offsets inside the node are measured whenever the node's layout may have changed: its
  // size, its pin list or its folding. Its position does not matter: centres add it on read.
  const measurePins = () => {
    if (!element) return;
    const box = element.getBoundingClientRect();
    const scale = graph.state.scale;
    for (const [pin, glyph] of glyphs) {
      if (!glyph.isConnected) continue;
      const rect = glyph.getBoundingClientRect();
      ctx.pinPositions.setOffset(pin, {
        x: (rect.left + rect.width / 2 - box.left) / scale,
        y: (rect.top + rect.height / 2 - box.top) / scale,
      });
    }
  };

  // Measured once when the view mounts (only views near the screen mount), then by the canvas's
  // one resize observer. What was measured stays when the view goes off screen.
  onMount(() => {
    if (!element) return;
    const rect = element.getBoundingClientRect();
    const scale = graph.state.scale;
    ctx.nodeSizes.set(props.node, { width: rect.width / scale, height: rect.height / scale });
    measurePins();
    onCleanup(graph.measureNode(props.node, element, measurePins));
  });
  // Linking or unlinking a pin shows or hides value editors; measure once that layout has settled.
  const linkedPins = () => [...props.node.state.inputs, ...props.node.state.outputs].map((pin) => pinIsLinked(pin));
  createEffect(
    on([inputs, outputs, () => props.node.state.foldPins, linkedPins], () => requestAnimationFrame(measurePins), { defer: true }),
  );

  const runFlash = createRunFlash((shown) => setFlash(shown ? 1 : 0));
  const stopRan = nodeRan.subscribe(props.node, (ran) => {
    if (ran.id !== props.node.id || ran.schema !== props.node.schema) return;
    runFlash.ran();
  });
  onCleanup(() => {
    stopRan();
    runFlash.dispose();
  });

  const title = createItemTitle({
    item,
    name: () => props.node.state.name,
    rename: (text) => (props.node.state.name = text),
    keepsName: (event) => event.ctrlKey || event.metaKey,
  });
  const pinRef = (pin: AnyPin) => (el: HTMLElement) => {
    glyphs.set(pin, el);
    onCleanup(() => glyphs.delete(pin));
  };

  return (
    <div
      ref={element}
      // As wide as its widest row (the longest input beside the longest output) and its name:
      // the canvas's item layer has no width, so the node may not take its width from there.
      class="absolute left-0 top-0 flex w-max flex-col rounded-md text-xs text-white"
      data-node={props.node.id}
      style={{
        transform: `translate(${props.node.state.position.x}px, ${props.node.state.position.y}px)`,
        background: "rgba(0, 0, 0, 0.75)",
        border: "2px solid rgba(0, 0, 0, 0.75)",
        "box-shadow": graph.isSelected(item) ? `0 0 0 2px ${FOCUS_COLOUR}` : undefined,
      }}
      onPointerUp={() => dispatch(ctx, { type: "nodeRelease" })}
    >
      <Show
        when={!title.renaming()}
        fallback={
          <RenameField
            class="h-6 w-full rounded-t bg-neutral-800 px-2 font-medium text-white outline-none ring-2 ring-yellow-500"
            value={title.edited()}
            onInput={(text, field) => {
              if (text === "") {
                title.setEdited(props.node.schema.name);
                field.value = props.node.schema.name;
              } else title.setEdited(text);
            }}
            onDone={title.finishRename}
          />
        }
      >
        <button
          type="button"
          class="flex h-6 w-full items-center whitespace-nowrap rounded-t px-2 text-left font-medium outline-none"
          data-node-header={props.node.id}
          style={{ background: nodeHeaderColour(props.node.schema as { variant?: string; type?: string }), opacity: flash() ? 0.5 : 1 }}
          onPointerDown={title.onPointerDown}
          onClick={title.onClick}
          onDblClick={title.onDblClick}
        >
          {props.node.state.name}
        </button>
      </Show>
      <div class="flex flex-row gap-4 p-2">
        <div class="flex flex-col gap-2.5">
          <For each={inputs()}>
            {(pin) => (
              <div class="flex h-5 flex-row items-center gap-1.5">
                <PinGlyph pin={pin} ref={pinRef(pin)} />
                <Show when={pin.name}>
                  <span class="whitespace-nowrap">{pin.name}</span>
                </Show>
                <Show when={pin instanceof DataInput && !pinIsLinked(pin)}>
                  <InputValueEditor input={pin as DataInput as unknown as EditableInput} />
                </Show>
              </div>
            )}
          </For>
        </div>
        <div class="ml-auto flex flex-col items-end gap-2.5">
          <For each={outputs()}>
            {(pin) => (
              <div class="flex h-5 flex-row items-center gap-1.5">
                <Show when={pin.name}>
                  <span class="whitespace-nowrap">{pin.name}</span>
                </Show>
                <PinGlyph pin={pin} ref={pinRef(pin)} />
              </div>
            )}
          </For>
        </div>
      </div>
      <Show when={somePinHidden()}>
        <button
          type="button"
          class="mx-auto mb-1 px-2 leading-none text-neutral-300"
          title="Expand node IO"
          aria-label="Expand node IO"
          onPointerDown={(event) => event.stopPropagation()}
          onClick={() => {
            props.node.state.foldPins = false;
            ctx.save();
          }}
        >
          •••
        </button>
      </Show>
    </div>
  );
}
