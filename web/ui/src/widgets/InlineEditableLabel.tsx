import { createSignal, Show, type JSX, type ValidComponent } from "solid-js";
import { Dynamic } from "solid-js/web";
import { classNames } from "../kit/classNames";
import { PencilIcon } from "../kit/icons";

export interface InlineEditableLabelProps {
  value: string;
  onChange: (value: string) => void;
  as?: ValidComponent;
  class?: string;
  children?: JSX.Element;
}

export function InlineEditableLabel(props: InlineEditableLabelProps) {
  const [editing, setEditing] = createSignal(false);

  const startEditing = () => setEditing(true);

  return (
    <Show
      when={editing()}
      fallback={
        <Dynamic component={props.as ?? "span"} class={classNames("flex items-center gap-1", props.class)}>
          <span
            class="truncate"
            onDblClick={(event) => {
              event.preventDefault();
              event.stopPropagation();
              startEditing();
            }}
          >
            {props.value}
          </span>
          {props.children}
          <button type="button" aria-label="Rename" class="pointer-events-none opacity-0 focus-visible:opacity-100" onClick={startEditing}>
            <PencilIcon class="size-3" />
          </button>
        </Dynamic>
      }
    >
      <Dynamic component={props.as ?? "span"} class={classNames("flex items-center gap-1", props.class)}>
        <LabelEditor
          value={props.value}
          onDone={(text) => {
            setEditing(false);
            if (text !== null) props.onChange(text);
          }}
        />
      </Dynamic>
    </Show>
  );
}

function LabelEditor(props: { value: string; onDone: (text: string | null) => void }) {
  // The field only counts once focus has settled: a blur during mounting must not end editing.
  let ready = false;
  let finished = false;

  const finish = (text: string | null) => {
    if (finished) return;
    finished = true;
    props.onDone(text);
  };

  const mount = (input: HTMLInputElement) => {
    // The element is not in the document yet when its ref runs; focus once it is.
    setTimeout(() => {
      if (finished) return;
      input.focus();
      input.focus();
      ready = true;
    }, 0);
  };

  const onKeyDown = (event: KeyboardEvent & { currentTarget: HTMLInputElement }) => {
    event.stopPropagation();
    if (event.key === "Enter") {
      event.preventDefault();
      finish(ready ? event.currentTarget.value : null);
    } else if (event.key === "Escape") {
      event.preventDefault();
      finish(null);
    }
  };

  return (
    <input
      ref={mount}
      type="text"
      class="h-6 min-w-0 flex-1 rounded-sm border border-input bg-background px-1 outline-none"
      value={props.value}
      onBlur={(event) => {
        if (ready) finish(event.currentTarget.value);
      }}
      on:keydown={onKeyDown}
      on:keyup={(event: KeyboardEvent) => event.stopPropagation()}
    />
  );
}
