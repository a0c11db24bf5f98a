import { Popover } from "@kobalte/core/popover";
import { createEffect, createMemo, createSignal, For, getOwner, on, onCleanup, runWithOwner, Show, untrack } from "solid-js";
import { classNames } from "../kit/classNames";
import { stopAtField } from "./keyIsolation";
import { visibleSuggestions, type SuggestionsQuery } from "./suggestions";

export interface SuggestionsTextFieldProps {
  value: string;
  onChange: (text: string) => void;
  /** Makes the query of the suggestions; called once, a frame after the field is drawn or when it first gets the focus. */
  suggestionsQuery?: () => SuggestionsQuery;
  class?: string;
}

interface ListState {
  shown: boolean;
  typed: boolean;
}

const closedList: ListState = { shown: false, typed: false };

export function SuggestionsTextField(props: SuggestionsTextFieldProps) {
  const owner = getOwner();
  // The query (whose first fetch fills the list ahead of use) follows the field's first frame, so
  // that a screenful of new fields, every unlinked text input of every node on screen, draws
  // first. The list's popover is made only when the field is first used: most never are.
  const [used, setUsed] = createSignal(false);
  const [query, setQuery] = createSignal<SuggestionsQuery>();
  const makeQuery = () => {
    const make = props.suggestionsQuery;
    if (untrack(query) === undefined && make) setQuery(() => runWithOwner(owner, make));
  };
  let frame = requestAnimationFrame(() => (frame = requestAnimationFrame(makeQuery)));
  onCleanup(() => cancelAnimationFrame(frame));
  const use = () => {
    if (untrack(used)) return;
    makeQuery();
    setUsed(true);
  };
  // null: closed; otherwise open, with whether the field holds the focus.
  const [open, setOpen] = createSignal<{ inputFocused: boolean } | null>(null);
  const [list, setList] = createSignal<ListState>(closedList);
  let input: HTMLInputElement | undefined;
  let openTimer: ReturnType<typeof setTimeout> | undefined;
  onCleanup(() => clearTimeout(openTimer));

  const setOpenState = (next: boolean) => {
    if (next) {
      setOpen({ inputFocused: true });
      untrack(query)?.refetch();
    } else {
      clearTimeout(openTimer);
      setOpen(null);
      setList(closedList);
    }
  };

  const data = () => query()?.data;
  const listVisible = () => open() !== null && data() !== undefined;

  // The first time the list appears it asks for fresh suggestions.
  createEffect(() => {
    if (listVisible() && !untrack(list).shown) {
      setList({ shown: true, typed: false });
      untrack(query)?.refetch();
    }
  });

  createEffect(
    on(
      () => props.value,
      () => {
        if (untrack(list).shown) setList({ shown: true, typed: true });
      },
      { defer: true },
    ),
  );

  const options = createMemo(() => (listVisible() ? visibleSuggestions(data() ?? [], props.value, list().typed) : []));

  const pick = (option: string) => {
    props.onChange(option);
    setOpenState(false);
  };

  return (
    <>
      <input
        ref={input}
        type="text"
        class={classNames(
          "h-6 rounded-sm border border-input bg-background px-1 text-xs outline-none focus:ring-1 focus:ring-ring",
          props.class,
        )}
        value={props.value}
        onInput={(event) => props.onChange(event.currentTarget.value)}
        onFocus={() => {
          use();
          clearTimeout(openTimer);
          openTimer = setTimeout(() => setOpenState(true), 1);
        }}
        on:keydown={stopAtField}
        on:keyup={stopAtField}
      />
      <Show when={used()}>
        <Popover
          open={options().length > 0}
          onOpenChange={setOpenState}
          anchorRef={() => input}
          placement="bottom-start"
          gutter={4}
          modal={false}
        >
          <Popover.Portal>
            <Popover.Content
              class="z-50 max-h-48 w-52 overflow-y-auto rounded-md border bg-popover p-1 text-xs text-popover-foreground shadow-md"
              onOpenAutoFocus={(event) => event.preventDefault()}
              onCloseAutoFocus={(event) => event.preventDefault()}
              onInteractOutside={(event) => {
                // The field itself is not "outside": typing into it keeps the list.
                if (event.target instanceof Node && input?.contains(event.target)) event.preventDefault();
              }}
            >
              <Show when={options().length > 0}>
                <ul role="listbox">
                  <For each={options()}>
                    {(option) => (
                      <li
                        role="option"
                        tabIndex={-1}
                        class="cursor-default truncate rounded-sm px-2 py-1 hover:bg-accent hover:text-accent-foreground"
                        onMouseDown={(event) => event.preventDefault()}
                        onClick={() => pick(option)}
                      >
                        {option}
                      </li>
                    )}
                  </For>
                </ul>
              </Show>
            </Popover.Content>
          </Popover.Portal>
        </Popover>
      </Show>
    </>
  );
}
