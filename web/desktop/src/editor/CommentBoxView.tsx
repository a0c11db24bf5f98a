import { For, Show } from "solid-js";
import type { CommentBox } from "@kestrolune/engine";
import { useEditor } from "./context";
import { resizeBox, type Corner } from "./geometry";
import { useGraph } from "./graphContext";
import { createItemTitle } from "./itemTitle";
import { FOCUS_COLOUR } from "./nodeColours";
import { RenameField } from "./RenameField";

const corners: { corner: Corner; style: string; cursor: string }[] = [
  { corner: "topLeft", style: "left:-4px;top:-4px", cursor: "nwse-resize" },
  { corner: "topRight", style: "right:-4px;top:-4px", cursor: "nesw-resize" },
  { corner: "bottomLeft", style: "left:-4px;bottom:-4px", cursor: "nesw-resize" },
  { corner: "bottomRight", style: "right:-4px;bottom:-4px", cursor: "nwse-resize" },
];

/** Colour with alpha for a "#RGB" or "#RRGGBB" tint; anything else is used as given. */
function withAlpha(tint: string, alpha: number): string {
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(tint)?.[1];
  if (!hex) return tint;
  const full = hex.length === 3 ? [...hex].map((c) => c + c).join("") : hex;
  const [r, g, b] = [0, 2, 4].map((i) => Number.parseInt(full.slice(i, i + 2), 16));
  return `rgba(${r}, ${g}, ${b}, ${alpha})`;
}

export function CommentBoxView(props: { box: CommentBox }) {
  const ctx = useEditor();
  const graph = useGraph();
  const item = { type: "commentBox" as const, id: props.box.id };
  const title = createItemTitle({
    item,
    name: () => props.box.text,
    rename: (text) => (props.box.text = text),
    keepsName: (event) => event.shiftKey,
  });

  const startResize = (event: PointerEvent, corner: Corner) => {
    event.stopPropagation();
    if (event.button !== 0) return;
    graph.selectOnly(item);
    const start = { position: { ...props.box.position }, size: { ...props.box.size } };
    const onMove = (move: PointerEvent) => {
      const next = resizeBox(corner, start, graph.toGraphSpace({ x: move.clientX, y: move.clientY }));
      props.box.position = next.position;
      props.box.size = next.size;
    };
    const onUp = () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      ctx.save();
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
  };

  // A negative size (a corner dragged past its opposite) is shown as the mirrored extent.
  const left = () => props.box.position.x + Math.min(0, props.box.size.x);
  const top = () => props.box.position.y + Math.min(0, props.box.size.y);

  return (
    <div
      class="absolute left-0 top-0 flex flex-col rounded-md"
      data-comment-box={props.box.id}
      style={{
        transform: `translate(${left()}px, ${top()}px)`,
        width: `${Math.abs(props.box.size.x)}px`,
        height: `${Math.abs(props.box.size.y)}px`,
        border: "1px solid rgba(0, 0, 0, 0.75)",
        background: withAlpha(props.box.tint, 0.3),
        "box-shadow": graph.isSelected(item) ? `0 0 0 2px ${FOCUS_COLOUR}` : undefined,
      }}
    >
      <Show
        when={!title.renaming()}
        fallback={
          <RenameField
            class="w-full rounded-t bg-white/50 px-2 text-sm font-medium text-black outline-none ring-2 ring-yellow-500"
            value={title.edited()}
            onInput={(text) => title.setEdited(text)}
            onDone={title.finishRename}
          />
        }
      >
        <button
          type="button"
          class="w-full truncate rounded-t bg-white/50 px-2 text-left text-sm font-medium text-black"
          data-comment-box-title={props.box.id}
          onPointerDown={title.onPointerDown}
          onClick={title.onClick}
          onDblClick={title.onDblClick}
        >
          {props.box.text}
        </button>
      </Show>
      <For each={corners}>
        {(handle) => (
          <div
            class="absolute h-2 w-2"
            style={`${handle.style};cursor:${handle.cursor}`}
            onPointerDown={(event) => startResize(event, handle.corner)}
          />
        )}
      </For>
    </div>
  );
}
