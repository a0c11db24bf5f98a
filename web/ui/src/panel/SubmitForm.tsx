import { createSignal, untrack, type JSX } from "solid-js";
import { classNames } from "../kit/classNames";
import { FormInput } from "../kit/FormInput";
import { UiButton } from "../kit/UiButton";
import { isThenable } from "../kit/thenable";
import { fieldTextAfterSubmit, numberFromField, type AfterSubmit } from "./submitForm";

interface CommonProps {
  submitLabel: JSX.Element;
  /** Shown on the button while a submit runs (the submit label when not given). */
  submittingLabel?: JSX.Element;
  /** Busy from outside (e.g. a server that is starting): the form behaves as while it submits. */
  submitting?: boolean;
  /** What the field holds after a submit that succeeded; "keep" when not given. */
  afterSubmit?: AfterSubmit;
  placeholder?: string;
  required?: boolean;
  class?: string;
}

export type TextSubmitFormProps = CommonProps & {
  type?: "text" | "password";
  initialValue?: string;
  /** May return a promise: the form submits until it settles. */
  onSubmit: (value: string) => unknown;
};

export type NumberSubmitFormProps = CommonProps & {
  type: "number";
  initialValue?: number;
  min?: number;
  max?: number;
  /** Called only with a number; an empty field submits nothing. May return a promise. */
  onSubmit: (value: number) => unknown;
};

export type SubmitFormProps = TextSubmitFormProps | NumberSubmitFormProps;

/**
 * A settings panel's "one field and a submit button" form. Enter submits (the browser's own form
 * submission); the field and button are disabled while the submit runs; afterwards the field is
 * emptied, kept or reset to its initial value. A submit that fails keeps what was typed, so the user
 * can correct it; the caller shows the failure.
 */
export function SubmitForm(props: SubmitFormProps) {
  const initialText = () => String(untrack(() => props.initialValue) ?? "");
  const [text, setText] = createSignal(initialText());
  const [running, setRunning] = createSignal(false);
  const busy = () => running() || props.submitting === true;

  const submitted = (typed: string) => setText(fieldTextAfterSubmit(props.afterSubmit ?? "keep", typed, initialText()));

  const submit = (event: SubmitEvent) => {
    event.preventDefault();
    if (busy()) return;
    const typed = text();
    let result: unknown;
    if (props.type === "number") {
      const value = numberFromField(typed);
      if (value === undefined) return;
      result = props.onSubmit(value);
    } else {
      result = props.onSubmit(typed);
    }
    if (!isThenable(result)) {
      submitted(typed);
      return;
    }
    setRunning(true);
    result.then(
      () => {
        setRunning(false);
        submitted(typed);
      },
      () => setRunning(false),
    );
  };

  return (
    <form class={classNames("flex flex-row items-center gap-2", props.class)} onSubmit={submit}>
      <FormInput
        type={props.type ?? "text"}
        value={text()}
        onInput={(event) => setText(event.currentTarget.value)}
        placeholder={props.placeholder}
        required={props.required}
        min={props.type === "number" ? props.min : undefined}
        max={props.type === "number" ? props.max : undefined}
        disabled={busy()}
        class="flex-1"
      />
      <UiButton type="submit" disabled={busy()}>
        {busy() ? (props.submittingLabel ?? props.submitLabel) : props.submitLabel}
      </UiButton>
    </form>
  );
}
