import { Select } from "./Select";

/** The part of an enum definition the select reads: its variants, in order. */
export interface EnumLike<V extends { name: string }> {
  variants: readonly V[];
}

export interface EnumSelectProps<V extends { name: string }> {
  enum: EnumLike<V>;
  /** Name of the chosen variant. */
  value: string | undefined;
  onChange: (variant: V) => void;
  class?: string;
}

export function EnumSelect<V extends { name: string }>(props: EnumSelectProps<V>) {
  return (
    <Select<V>
      options={[...props.enum.variants]}
      optionValue={(v) => v.name}
      optionTextValue={(v) => v.name}
      getLabel={(v) => v.name}
      value={props.enum.variants.find((v) => v.name === props.value)}
      onChange={props.onChange}
      class={props.class}
    />
  );
}
