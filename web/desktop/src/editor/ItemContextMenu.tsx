import { ContextMenu } from "@kobalte/core/context-menu";
import { For, type JSX } from "solid-js";

export interface ItemMenuEntry {
  label: string;
  danger?: boolean;
  onSelect(): void;
}

/** The right-click (or long press) menu of a node header or comment box title. */
export function ItemContextMenu(props: { entries: ItemMenuEntry[]; onOpen(): void; children: JSX.Element; class?: string }) {
  return (
    <ContextMenu onOpenChange={(open) => open && props.onOpen()}>
      <ContextMenu.Trigger as="div" class={props.class}>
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
