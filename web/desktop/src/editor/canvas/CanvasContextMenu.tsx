import { ContextMenu } from "@kobalte/core/context-menu";
import { For, type JSX } from "solid-js";
import type { ItemMenuEntry } from "./itemMenu";

const LONG_PRESS_MS = 700;

/**
 * The canvas's one context menu, opened for the node header or comment box title under the
 * pointer (right click, or a long press with touch or pen); anywhere else it stays shut.
 */
export function CanvasContextMenu(props: {
  entries: ItemMenuEntry[];
  /** Chooses the item for a context-menu event; false when there is none (the menu stays shut). */
  onTarget(event: MouseEvent): boolean;
  children: JSX.Element;
}) {
  return (
    <ContextMenu>
      <ContextMenu.Trigger
        as="div"
        class="h-full w-full"
        onContextMenu={(event: MouseEvent) => {
          if (!props.onTarget(event)) event.preventDefault();
        }}
      >
        {props.children}
      </ContextMenu.Trigger>
      <ContextMenu.Portal>
        <ContextMenu.Content class="z-50 min-w-32 rounded-md border border-neutral-700 bg-neutral-900 p-1 text-sm text-neutral-100 shadow-lg">
          <For each={props.entries}>
            {(entry) => (
              <ContextMenu.Item
                class="cursor-default rounded px-2 py-1 outline-none data-[highlighted]:bg-neutral-700"
                classList={{ "text-red-500": entry.danger === true }}
                onSelect={() => entry.onSelect()}
              >
                {entry.label}
              </ContextMenu.Item>
            )}
          </For>
        </ContextMenu.Content>
      </ContextMenu.Portal>
    </ContextMenu>
  );
}

/**
 * A touch or pen held still on a header for 700 ms asks for its context menu, as a right click
 * would. Headers keep their presses from the canvas, so they start this themselves.
 */
export function startLongPress(event: PointerEvent): void {
  if (event.pointerType !== "touch" && event.pointerType !== "pen") return;
  const target = event.target as Element;
  const at = { clientX: event.clientX, clientY: event.clientY };
  const cancel = () => {
    window.clearTimeout(timer);
    window.removeEventListener("pointermove", cancel);
    window.removeEventListener("pointerup", cancel);
    window.removeEventListener("pointercancel", cancel);
  };
  const timer = window.setTimeout(() => {
    cancel();
    target.dispatchEvent(new MouseEvent("contextmenu", { ...at, bubbles: true, cancelable: true, button: 2 }));
  }, LONG_PRESS_MS);
  window.addEventListener("pointermove", cancel);
  window.addEventListener("pointerup", cancel);
  window.addEventListener("pointercancel", cancel);
}
