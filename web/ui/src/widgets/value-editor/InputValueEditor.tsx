import { createMemo, createEffect, Match, Switch, untrack } from "solid-js";
import { useQuery } from "@tanstack/solid-query";
import type { BaseType, Enum } from "@kestrolune/engine";
import { Checkbox } from "../Checkbox";
import { DecimalField } from "../DecimalField";
import { EnumSelect } from "../EnumSelect";
import { IntegerField } from "../IntegerField";
import { SuggestionsTextField } from "../SuggestionsTextField";
import { editorChoiceFor, numericStart, sameChoice, type EditorChoice } from "./editorChoice";
import { shownVariant } from "./enumDefault";

/** The parts of an unlinked data input that its value editor reads and writes. */
export interface EditableInput {
  readonly id: string;
  readonly type: BaseType;
  readonly defaultValue: unknown;
  setDefaultValue(value: unknown): void;
  readonly fetchSuggestions?: () => Promise<readonly string[]> | readonly string[];
  readonly node: { readonly id: number; readonly graph: { readonly id: number } };
}

/** The editor of an unlinked data input's default value, chosen by the input's type. */
export function InputValueEditor(props: { input: EditableInput }) {
  // Keyed by the kind of editor only: a changed default must not rebuild the field being typed in.
  const choice = createMemo<EditorChoice | undefined>(() => editorChoiceFor(props.input.type, props.input.defaultValue), undefined, {
    equals: sameChoice,
  });
  const set = (value: unknown) => props.input.setDefaultValue(value);

  return (
    <Switch>
      <Match when={choice()?.kind === "bool"}>
        <Checkbox value={props.input.defaultValue === true} onChange={set} />
      </Match>
      <Match when={choice()?.kind === "string"}>
        <StringEditor input={props.input} />
      </Match>
      <Match when={choice()?.kind === "int"}>
        <IntegerField
          class="w-16"
          initialValue={untrack(() => numericStart(props.input.defaultValue, (t) => Number.parseInt(t, 10)))}
          onChange={set}
        />
      </Match>
      <Match when={choice()?.kind === "float"}>
        <DecimalField class="w-16" initialValue={untrack(() => numericStart(props.input.defaultValue, Number.parseFloat))} onChange={set} />
      </Match>
      <Match
        when={(() => {
          const c = choice();
          return c?.kind === "enum" ? c.enum : undefined;
        })()}
        keyed
      >
        {(definition: Enum) => <EnumEditor input={props.input} enum={definition} />}
      </Match>
    </Switch>
  );
}

function StringEditor(props: { input: EditableInput }) {
  const makeQuery = () =>
    useQuery(() => ({
      queryKey: ["inputSuggesions", { graph: props.input.node.graph.id, node: props.input.node.id, input: props.input.id }],
      queryFn: async (): Promise<readonly string[]> => {
        try {
          return (await props.input.fetchSuggestions?.()) ?? [];
        } catch {
          return [];
        }
      },
      // Only the field asks for fresh suggestions, when it opens its list.
      refetchOnMount: false,
      refetchOnReconnect: false,
      refetchOnWindowFocus: false,
    }));
  return (
    <SuggestionsTextField
      class="w-16"
      value={String(props.input.defaultValue ?? "")}
      onChange={(text) => props.input.setDefaultValue(text)}
      suggestionsQuery={makeQuery}
    />
  );
}

function EnumEditor(props: { input: EditableInput; enum: Enum }) {
  const shown = createMemo(() => shownVariant(props.enum.variants, props.input.defaultValue));
  // A default whose variant is gone is replaced as soon as the input is shown.
  createEffect(() => {
    const state = shown();
    if (state && "reset" in state) untrack(() => props.input.setDefaultValue(state.reset));
  });
  return (
    <EnumSelect
      class="w-20"
      enum={props.enum}
      value={shown()?.variant.name}
      onChange={(variant) => props.input.setDefaultValue(variant.default())}
    />
  );
}
