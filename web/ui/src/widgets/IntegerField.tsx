import { batch, createEffect, createSignal, on, onCleanup, onMount, untrack } from "solid-js";
import { classNames } from "../kit/classNames";
import { ChevronDownIcon, ChevronUpIcon } from "../kit/icons";
import { stopAtField } from "./keyIsolation";
import { commitInteger, integerFromText, isAcceptedIntegerInput, startNumber, stepInteger } from "./numberText";

export interface IntegerFieldProps {
  initialValue: number;
  value?: number;
  onChange: (value: number) => void;
  /** The highest number the field takes; a higher one typed or stepped to becomes this. */
  max?: number;
  class?: string;
}

export function IntegerField(props: IntegerFieldProps) {
  const initial = () => Math.round(startNumber(props.initialValue));
  const start = untrack(initial);
  const [text, setText] = createSignal(String(start));
  const [held, setHeld] = createSignal(start);
  let input!: HTMLInputElement;

  untrack(() => props.onChange(start));

  createEffect(
    on(
      () => props.value,
      (value) => {
        if (value === undefined) return;
        const rounded = Math.round(value);
        batch(() => {
          setText(String(rounded));
          setHeld(rounded);
        });
      },
      { defer: true },
    ),
  );

  const show = (n: number) =>
    batch(() => {
      setHeld(n);
      setText(String(n));
    });

  // The selection before the last edit, so a refused keystroke can put it back as it was: a
  // selected "12" stays selected and the next digit replaces it.
  let selectionBefore: [number, number] | undefined;
  const onBeforeInput = (event: InputEvent & { currentTarget: HTMLInputElement }) => {
    const field = event.currentTarget;
    selectionBefore = field.selectionStart === null || field.selectionEnd === null ? undefined : [field.selectionStart, field.selectionEnd];
  };

  const onInput = (event: InputEvent & { currentTarget: HTMLInputElement }) => {
    const field = event.currentTarget;
    const typed = field.value;
    if (!isAcceptedIntegerInput(typed)) {
      // Refuse the keystroke: put the last accepted text and its selection back.
      field.value = text();
      if (selectionBefore) field.setSelectionRange(...selectionBefore);
      return;
    }
    batch(() => {
      setText(typed);
      setHeld(integerFromText(typed));
    });
  };

  const step = (delta: number) => show(stepInteger(held(), delta, initial(), props.max));

  const press = (delta: number) => {
    step(delta);
    const n = held();
    queueMicrotask(() => props.onChange(n));
  };

  const onBlur = () => {
    const result = commitInteger(text(), held(), initial(), props.max);
    batch(() => {
      setText(result.text);
      setHeld(result.number);
    });
    if (result.report !== null) props.onChange(result.report);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    event.stopPropagation();
    if (event.key === "ArrowUp" || event.key === "ArrowDown") {
      event.preventDefault();
      step(event.key === "ArrowUp" ? 1 : -1);
    }
  };

  // Non-passive so the page does not scroll, and stopped so the canvas does not zoom.
  onMount(() => {
    const onWheel = (event: WheelEvent) => {
      if (document.activeElement !== input || event.deltaY === 0) return;
      event.preventDefault();
      event.stopPropagation();
      step(event.deltaY < 0 ? 1 : -1);
    };
    input.addEventListener("wheel", onWheel, { passive: false });
    onCleanup(() => input.removeEventListener("wheel", onWheel));
  });

  const stepButton = "flex h-1/2 items-center justify-center px-0.5 text-muted-foreground hover:bg-accent hover:text-foreground";

  return (
    <div
      class={classNames(
        "relative flex h-6 items-stretch overflow-hidden rounded-sm border border-input bg-background text-xs",
        "focus-within:ring-1 focus-within:ring-ring",
        props.class,
      )}
    >
      <input
        ref={input}
        type="text"
        inputMode="numeric"
        role="spinbutton"
        aria-valuenow={Number.isFinite(held()) ? held() : undefined}
        class="min-w-0 flex-1 bg-transparent px-1 outline-none"
        value={text()}
        onBeforeInput={onBeforeInput}
        onInput={onInput}
        onBlur={onBlur}
        on:keydown={onKeyDown}
        on:keyup={stopAtField}
      />
      <div class="flex flex-col border-l border-input">
        <button type="button" tabIndex={-1} aria-label="Increment" class={stepButton} onClick={() => press(1)}>
          <ChevronUpIcon class="size-2.5" />
        </button>
        <button type="button" tabIndex={-1} aria-label="Decrement" class={stepButton} onClick={() => press(-1)}>
          <ChevronDownIcon class="size-2.5" />
        </button>
      </div>
    </div>
  );
}
