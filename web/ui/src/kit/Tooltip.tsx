import { Tooltip as Kt } from "@kobalte/core/tooltip";
import { splitProps, type ComponentProps } from "solid-js";
import { classNames } from "./classNames";

/** A hint shown beside its trigger on hover or keyboard focus, 4 px away. */
export function Tooltip(props: ComponentProps<typeof Kt>) {
  return <Kt gutter={4} openDelay={500} {...props} />;
}

/** The element the hint belongs to; `as` renders it as another component, e.g. `as={UiButton}`. */
export const TooltipTrigger = Kt.Trigger;

export function TooltipContent(props: ComponentProps<typeof Kt.Content> & { class?: string }) {
  const [local, rest] = splitProps(props, ["class"]);
  return (
    <Kt.Portal>
      <Kt.Content
        class={classNames(
          "z-50 overflow-hidden rounded-md border bg-popover px-3 py-1.5 text-sm text-popover-foreground shadow-md",
          "data-[expanded]:animate-content-in data-[closed]:animate-content-out",
          local.class,
        )}
        {...rest}
      />
    </Kt.Portal>
  );
}
