import { Dialog as Kd } from "@kobalte/core/dialog";
import { splitProps, type ComponentProps, type JSX } from "solid-js";
import { classNames } from "./classNames";
import { XIcon } from "./icons";

export const Dialog = Kd;
export const DialogTrigger = Kd.Trigger;

/**
 * The dialog over a dimmed window. The dimmed backdrop holds the dialog instead of lying beside it
 * as a bare colour layer, and nothing blurs or fades: each of those is drawn by a GPU program of
 * its own that the web view compiles the first time it shows, which without a GPU kept the first
 * dialog of a session undrawn for a second or more.
 */
export function DialogContent(props: ComponentProps<typeof Kd.Content> & { class?: string; children?: JSX.Element }) {
  const [local, rest] = splitProps(props, ["class", "children"]);
  return (
    <Kd.Portal>
      <Kd.Overlay class="fixed inset-0 z-50 flex items-start justify-center bg-background/80 sm:items-center">
        <Kd.Content
          class={classNames("relative grid w-full max-w-lg gap-4 border bg-background p-6 shadow-lg sm:rounded-lg", local.class)}
          {...rest}
        >
          {local.children}
          <DialogClose />
        </Kd.Content>
      </Kd.Overlay>
    </Kd.Portal>
  );
}

export function DialogClose(props: { class?: string }) {
  return (
    <Kd.CloseButton
      class={classNames(
        "absolute right-4 top-4 rounded-sm opacity-70 transition-opacity hover:opacity-100",
        "focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2",
        "focus-visible:ring-offset-background disabled:pointer-events-none",
        props.class,
      )}
    >
      <XIcon class="size-4" />
      <span class="sr-only">Close</span>
    </Kd.CloseButton>
  );
}

export function DialogTitle(props: ComponentProps<typeof Kd.Title> & { class?: string }) {
  const [local, rest] = splitProps(props, ["class"]);
  return <Kd.Title class={classNames("text-lg font-semibold leading-none tracking-tight", local.class)} {...rest} />;
}

export function DialogDescription(props: ComponentProps<typeof Kd.Description> & { class?: string }) {
  const [local, rest] = splitProps(props, ["class"]);
  return <Kd.Description class={classNames("text-sm text-muted-foreground", local.class)} {...rest} />;
}
