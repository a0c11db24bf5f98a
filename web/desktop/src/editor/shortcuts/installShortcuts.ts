import { batch, untrack } from "solid-js";
import { unwrap } from "solid-js/store";
import toast from "solid-toast";
import { copyToClipboard, readClipboard, serializeProject, type Graph, type XY } from "@kestrolune/engine";
import { copiedCount, selectionItemOf } from "../clipboard/copySelection";
import { openMenuOf } from "../menu/menuState";
import { pasteItem, readClipboardItem } from "../clipboard/pasteItem";
import type { EditorContextValue } from "../context";
import { toGraphSpace } from "../geometry";
import { autosaveProject } from "../projectAutosave";
import { keyTargetOf } from "./keyTarget";
import { resolveShortcut, type ShortcutAction } from "./resolveShortcut";

export interface Notifier {
  success(message: string): void;
  error(message: string): void;
}

const toastNotifier: Notifier = {
  success: (message) => void toast.success(message),
  error: (message) => void toast.error(message),
};

/** A pasted selection lands this far up and left of the pointer. */
const PASTE_OFFSET = 10;

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Why a copy failed; the clipboard format carries one byte per character. */
function describeCopyFailure(error: unknown): string {
  if (error instanceof Error && error.name === "InvalidCharacterError") {
    return "the selection holds a character above U+00FF, which the clipboard format cannot carry";
  }
  return describe(error);
}

export interface ShortcutHost {
  ctx: EditorContextValue;
  /** The shown tab: its index in the tab list and its graph. */
  shown(): { index: number; graph: Graph } | undefined;
  /** The canvas's client top-left. */
  canvasOrigin(): XY;
  notify?: Notifier;
}

/** Listens for the editor's keyboard shortcuts on the window until the returned function is called. */
export function installShortcuts(host: ShortcutHost): () => void {
  const { ctx } = host;
  const notify = host.notify ?? toastNotifier;
  let pointer: XY = { x: 0, y: 0 };
  let overCanvas = false;

  const onPointer = (event: PointerEvent) => {
    pointer = { x: event.pageX, y: event.pageY };
    overCanvas = event.target instanceof Element && event.target.closest('[data-testid="graph-canvas"]') !== null;
  };

  const shownState = () => {
    const shown = host.shown();
    return shown && { ...shown, state: ctx.graphStates[shown.index]! };
  };

  const copy = (): boolean => {
    const shown = shownState();
    if (!shown) return false;
    const item = selectionItemOf(shown.graph, shown.state.selectedItemIds, (node) => ctx.nodeSizes.get(node));
    copyToClipboard(item).then(
      () => notify.success(`${copiedCount(item)} items copied to clipboard`),
      (error: unknown) => notify.error(`Nothing was copied: ${describeCopyFailure(error)}`),
    );
    return true;
  };

  const paste = (): boolean => {
    const target = () => {
      const shown = shownState();
      if (!shown || !overCanvas) return undefined;
      const view = { translate: { ...shown.state.translate }, scale: shown.state.scale };
      const at = toGraphSpace({ x: pointer.x - PASTE_OFFSET, y: pointer.y - PASTE_OFFSET }, view, host.canvasOrigin());
      return { graph: shown.graph, at };
    };
    readClipboard()
      .then((text) => pasteItem(ctx.core, readClipboardItem(text), target))
      .then((outcome) => {
        if (outcome.type === "dropped") return;
        // A replaced project becomes the stored one at once, as an opened file does.
        if (outcome.type === "project") {
          if (!ctx.core.project.disableSave) autosaveProject(JSON.stringify(serializeProject(ctx.core.project)));
        } else ctx.save();
      })
      .catch((error: unknown) => notify.error(`Nothing was pasted: ${describe(error)}`));
    return true;
  };

  const toggleMenu = (): boolean => {
    const state = ctx.state;
    if (state.status === "schemaMenuOpen" && state.position.x === pointer.x && state.position.y === pointer.y) {
      ctx.setState({ status: "idle" });
      return true;
    }
    const shown = shownState();
    if (!shown) return false;
    ctx.setState({ status: "schemaMenuOpen", graph: structuredClone(unwrap(shown.state)), position: { ...pointer } });
    return true;
  };

  const forSelection = (fn: (graph: Graph, item: { type: "node" | "commentBox"; id: number }) => void): boolean => {
    const shown = shownState();
    if (!shown) return false;
    const items = shown.state.selectedItemIds.map((item) => ({ type: item.type, id: item.id }));
    batch(() => {
      for (const item of items) fn(shown.graph, item);
    });
    return true;
  };

  const run = (action: ShortcutAction): boolean => {
    switch (action.type) {
      case "copy":
        return copy();
      case "paste":
        return paste();
      case "toggleMenu":
        return toggleMenu();
      case "toggleSidebar": {
        const sidebar = action.side === "left" ? ctx.leftSidebar : ctx.rightSidebar;
        sidebar.setState("open", (open) => !open);
        return true;
      }
      case "switchTab": {
        const count = ctx.graphStates.length;
        if (count === 0) return true;
        const index = ctx.currentGraphIndex();
        ctx.setCurrentGraphIndex(action.direction < 0 ? Math.max(index - 1, 0) : Math.min(index + 1, count - 1));
        return true;
      }
      case "move": {
        const acted = forSelection((graph, item) => {
          if (item.type === "node") {
            const node = graph.nodes.get(item.id);
            if (node) node.setPosition({ x: node.state.position.x + action.dx, y: node.state.position.y + action.dy });
          } else {
            const box = graph.commentBoxes.get(item.id);
            if (box) box.position = { x: box.position.x + action.dx, y: box.position.y + action.dy };
          }
        });
        if (acted) ctx.save();
        return acted;
      }
      case "delete":
        // Deletion saves through the project's "modified" event.
        return forSelection((graph, item) => {
          if (item.type === "node") {
            const node = graph.nodes.get(item.id);
            if (node) graph.deleteNode(node);
          } else {
            const box = graph.commentBoxes.get(item.id);
            if (box) graph.deleteCommentbox(box, (node) => ctx.nodeSizes.get(node), action.withNodes);
          }
        });
      case "fold": {
        const acted = forSelection((graph, item) => {
          const node = item.type === "node" ? graph.nodes.get(item.id) : undefined;
          if (node) node.state.foldPins = action.fold;
        });
        if (acted) ctx.save();
        return acted;
      }
    }
  };

  const onKeyDown = (event: KeyboardEvent) => {
    untrack(() => {
      const shown = shownState();
      const resolved = resolveShortcut(event, {
        environment: ctx.environment,
        target: keyTargetOf(event.target),
        // keyCode 229 marks a key press an input method took, also outside composition events.
        composing: event.isComposing || event.keyCode === 229,
        menuOpen: openMenuOf(ctx.state) !== undefined,
        graphShown: shown !== undefined,
        selectionEmpty: !shown || shown.state.selectedItemIds.length === 0,
      });
      if (!resolved) return;
      if (run(resolved.action) && resolved.stop) {
        event.preventDefault();
        event.stopPropagation();
      }
    });
  };

  window.addEventListener("pointermove", onPointer, true);
  window.addEventListener("pointerdown", onPointer, true);
  window.addEventListener("keydown", onKeyDown);
  return () => {
    window.removeEventListener("pointermove", onPointer, true);
    window.removeEventListener("pointerdown", onPointer, true);
    window.removeEventListener("keydown", onKeyDown);
  };
}
