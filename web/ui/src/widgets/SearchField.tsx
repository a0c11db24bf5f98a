import { splitProps, type JSX } from "solid-js";
import { classNames } from "../kit/classNames";
import { stopAtField } from "./keyIsolation";

export type SearchFieldProps = Omit<JSX.InputHTMLAttributes<HTMLInputElement>, "value" | "onInput"> & {
  value: string;
  onInput: (event: InputEvent & { currentTarget: HTMLInputElement }) => void;
};

export function SearchField(props: SearchFieldProps) {
  const [local, rest] = splitProps(props, ["class", "value", "onInput"]);
  return (
    <input
      type="text"
      placeholder="Search"
      class={classNames(
        "h-7 w-full rounded-sm border border-input bg-background px-2 text-sm outline-none",
        "placeholder:text-muted-foreground focus:ring-1 focus:ring-ring",
        local.class,
      )}
      value={local.value}
      onInput={(event) => local.onInput(event)}
      on:keydown={stopAtField}
      on:keyup={stopAtField}
      {...rest}
    />
  );
}
