import { onMount } from "solid-js";

/**
 * A focused text field for renaming. Presses, context menus and keys stop here, so typing
 * Backspace edits the name and never reaches the editor's shortcuts or the canvas.
 */
export function RenameField(props: {
  value: string;
  onInput(text: string, field: HTMLInputElement): void;
  onDone(): void;
  class?: string;
}) {
  let input: HTMLInputElement | undefined;
  onMount(() => {
    input?.focus();
    input?.select();
  });
  const stop = (event: Event) => event.stopPropagation();
  return (
    <input
      ref={input}
      class={props.class}
      value={props.value}
      on:pointerdown={stop}
      on:mousedown={stop}
      on:contextmenu={stop}
      on:keydown={(event) => {
        event.stopPropagation();
        if (event.key === "Enter") input?.blur();
      }}
      on:keyup={stop}
      onInput={(event) => props.onInput(event.currentTarget.value, event.currentTarget)}
      onBlur={() => props.onDone()}
    />
  );
}
