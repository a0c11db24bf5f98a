import { createEffect, createSignal, on } from "solid-js";
import { useEditor } from "./context";
import { useGraph } from "./graphContext";
import type { SelectionItem } from "./graphState";

/**
 * The title of a node or comment box: a press selects it and starts the drag, a click goes no
 * further, and a double click opens the rename field unless `keepsName` says the held keys mean
 * something else there. A rename ends by writing the edited text back, unless it was emptied.
 */
export function createItemTitle(args: {
  item: SelectionItem;
  name: () => string;
  rename: (text: string) => void;
  keepsName: (event: MouseEvent) => boolean;
}) {
  const ctx = useEditor();
  const graph = useGraph();
  const [edited, setEdited] = createSignal("");
  const renaming = () => graph.isRenaming(args.item);
  createEffect(on(renaming, (on) => on && setEdited(args.name())));
  const finishRename = () => {
    const text = edited();
    if (text !== "") args.rename(text);
    ctx.save();
    graph.setRenaming(undefined);
  };
  return {
    renaming,
    edited,
    setEdited,
    finishRename,
    onPointerDown: (event: PointerEvent) => {
      event.stopPropagation();
      graph.headerPress(event, args.item);
    },
    onClick: (event: MouseEvent) => {
      event.preventDefault();
      event.stopPropagation();
    },
    onDblClick: (event: MouseEvent) => {
      if (!args.keepsName(event)) graph.setRenaming(args.item);
    },
  };
}
