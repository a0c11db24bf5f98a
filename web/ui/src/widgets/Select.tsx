import { Select as Ks } from "@kobalte/core/select";
import type { JSX } from "solid-js";
import { classNames } from "../kit/classNames";
import { ChevronDownIcon } from "../kit/icons";

type Key<T> = keyof T | ((option: T) => string | number);
type TextKey<T> = keyof T | ((option: T) => string);

export interface SelectProps<T> {
  options: T[];
  optionValue: Key<T>;
  optionTextValue: TextKey<T>;
  getLabel: (option: T) => JSX.Element;
  value: T | undefined;
  onChange: (option: T) => void;
  class?: string;
}

export function Select<T>(props: SelectProps<T>) {
  return (
    <Ks<T>
      options={props.options}
      // Kobalte's key types are written over Exclude<T, null>; our options are never null.
      optionValue={props.optionValue as Key<Exclude<T, null>>}
      optionTextValue={props.optionTextValue as TextKey<Exclude<T, null>>}
      value={props.value ?? null}
      onChange={(option) => {
        if (option !== null && option !== undefined) props.onChange(option);
      }}
      disallowEmptySelection
      placement="bottom-start"
      gutter={4}
      placeholder={<span class="italic opacity-70">No value</span>}
      itemComponent={(item) => (
        <Ks.Item
          item={item.item}
          class={classNames(
            "flex cursor-default select-none items-center rounded-sm px-2 py-1 text-xs outline-none",
            "data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground",
            "data-[selected]:font-semibold",
          )}
        >
          <Ks.ItemLabel>{props.getLabel(item.item.rawValue)}</Ks.ItemLabel>
        </Ks.Item>
      )}
    >
      <Ks.Trigger
        class={classNames(
          "flex h-6 w-full items-center justify-between gap-1 rounded-sm border border-input bg-background px-1 text-xs",
          "outline-none focus-visible:ring-1 focus-visible:ring-ring",
          props.class,
        )}
      >
        <Ks.Value<T> class="truncate">{(state) => props.getLabel(state.selectedOption())}</Ks.Value>
        <Ks.Icon>
          <ChevronDownIcon class="size-3 opacity-60" />
        </Ks.Icon>
      </Ks.Trigger>
      <Ks.Portal>
        <Ks.Content class="z-50 rounded-md border bg-popover text-popover-foreground shadow-md">
          <Ks.Listbox class="max-h-48 overflow-y-auto p-1" />
        </Ks.Content>
      </Ks.Portal>
    </Ks>
  );
}
