import { For, Show, type JSX } from "solid-js";
import { classNames } from "../kit/classNames";

export interface ItemTableProps<T> {
  /** One heading per column; "" leaves a column (e.g. the action buttons') unlabelled. */
  headings: readonly string[];
  items: readonly T[];
  /** The cells of an item's row, one per heading; called once per item while it stays listed. */
  children: (item: T) => readonly JSX.Element[];
  class?: string;
}

/**
 * A settings panel's list: a heading row, then one row per item. Nothing is shown while the list is
 * empty, as the panels show their forms alone then.
 */
export function ItemTable<T>(props: ItemTableProps<T>) {
  return (
    <Show when={props.items.length > 0}>
      <table class={classNames("w-full border-collapse text-sm", props.class)}>
        <thead>
          <tr class="border-b text-left text-muted-foreground">
            <For each={props.headings}>{(heading) => <th class="px-2 py-1.5 font-medium">{heading}</th>}</For>
          </tr>
        </thead>
        <tbody>
          <For each={props.items}>
            {(item) => {
              // Built once per row (For maps untracked); the cells keep their own reactive parts.
              const cells = props.children(item);
              return (
                <tr class="border-b last:border-b-0">
                  {cells.map((cell) => (
                    <td class="px-2 py-1.5 align-middle last:text-right">{cell}</td>
                  ))}
                </tr>
              );
            }}
          </For>
        </tbody>
      </table>
    </Show>
  );
}
