import { DropdownMenu as Km } from "@kobalte/core/dropdown-menu";
import { splitProps, type ComponentProps } from "solid-js";
import { classNames } from "./classNames";

export function DropdownMenu(props: ComponentProps<typeof Km>) {
  return <Km gutter={4} {...props} />;
}

export const DropdownMenuTrigger = Km.Trigger;

export function DropdownMenuContent(props: ComponentProps<typeof Km.Content> & { class?: string }) {
  const [local, rest] = splitProps(props, ["class"]);
  return (
    <Km.Portal>
      <Km.Content
        class={classNames(
          "z-50 min-w-32 overflow-hidden rounded-md border bg-popover p-1 text-popover-foreground shadow-md",
          "data-[expanded]:animate-content-in data-[closed]:animate-content-out",
          local.class,
        )}
        {...rest}
      />
    </Km.Portal>
  );
}

export function DropdownMenuItem(props: ComponentProps<typeof Km.Item> & { class?: string }) {
  const [local, rest] = splitProps(props, ["class"]);
  return (
    <Km.Item
      class={classNames(
        "relative flex cursor-default select-none items-center rounded-sm px-2 py-1.5 text-sm outline-none",
        "transition-colors data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground",
        "data-[disabled]:pointer-events-none data-[disabled]:opacity-50",
        local.class,
      )}
      {...rest}
    />
  );
}

export function DropdownMenuSeparator(props: ComponentProps<typeof Km.Separator> & { class?: string }) {
  const [local, rest] = splitProps(props, ["class"]);
  return <Km.Separator class={classNames("-mx-1 my-1 h-px border-none bg-muted", local.class)} {...rest} />;
}
