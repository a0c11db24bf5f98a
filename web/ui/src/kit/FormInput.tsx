import { splitProps, type JSX } from "solid-js";
import { classNames } from "./classNames";

export type FormInputProps = JSX.InputHTMLAttributes<HTMLInputElement>;

export function FormInput(props: FormInputProps) {
  const [local, rest] = splitProps(props, ["class", "type"]);
  return (
    <input
      type={local.type}
      class={classNames(
        "flex h-10 w-full rounded-md border border-input bg-transparent px-3 py-2 text-sm",
        "placeholder:text-muted-foreground focus-visible:outline-none focus-visible:ring-2",
        "focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-background",
        "disabled:cursor-not-allowed disabled:opacity-50",
        local.class,
      )}
      {...rest}
    />
  );
}
