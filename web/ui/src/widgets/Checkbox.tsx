import { classNames } from "../kit/classNames";

export interface CheckboxProps {
  value: boolean;
  onChange: (checked: boolean) => void;
  class?: string;
}

export function Checkbox(props: CheckboxProps) {
  return (
    <input
      type="checkbox"
      class={classNames("size-4 shrink-0 cursor-pointer accent-primary", props.class)}
      checked={props.value}
      onChange={(event) => props.onChange(event.currentTarget.checked)}
    />
  );
}
