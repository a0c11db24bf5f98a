import { createEffect, createSignal, on, untrack } from "solid-js";
import { classNames } from "../kit/classNames";
import { stopAtField } from "./keyIsolation";
import { commitDecimal, parseDecimal, startNumber } from "./numberText";

export interface DecimalFieldProps {
  initialValue: number;
  value?: number;
  onChange: (value: number) => void;
  class?: string;
}

export function DecimalField(props: DecimalFieldProps) {
  const initial = () => startNumber(props.initialValue);
  const start = untrack(initial);
  const [text, setText] = createSignal(String(start));

  untrack(() => props.onChange(start));

  createEffect(
    on(
      () => props.value,
      (value) => {
        if (value !== undefined) setText(String(value));
      },
      { defer: true },
    ),
  );

  const onChange = (event: Event & { currentTarget: HTMLInputElement }) => {
    const typed = event.currentTarget.value;
    setText(typed);
    const parsed = parseDecimal(typed);
    if (parsed !== null) props.onChange(parsed);
  };

  const onBlur = (event: FocusEvent & { currentTarget: HTMLInputElement }) => {
    const result = commitDecimal(event.currentTarget.value, initial());
    setText(result.text);
    // The signal may already hold this text while the element shows something else.
    event.currentTarget.value = result.text;
    if (result.report !== null) props.onChange(result.report);
  };

  return (
    <input
      type="text"
      inputMode="decimal"
      class={classNames(
        "h-6 rounded-sm border border-input bg-background px-1 text-xs outline-none focus:ring-1 focus:ring-ring",
        props.class,
      )}
      value={text()}
      onChange={onChange}
      onBlur={onBlur}
      on:keydown={stopAtField}
      on:keyup={stopAtField}
    />
  );
}
