import { batch, createSignal, For, Match, Show, Switch, type JSX } from "solid-js";
import {
  BoolType,
  FloatType,
  IntType,
  ListType,
  MapType,
  serializeValue,
  StringType,
  StructType,
  types,
  type BaseType,
  type Variable,
} from "@kestrolune/engine";
import {
  Checkbox,
  DecimalField,
  InlineEditableLabel,
  IntegerField,
  SearchField,
  SuggestionsTextField,
  TypeEditor,
  XIcon,
} from "@kestrolune/ui";
import { createFrameValue } from "./frameValue";
import { PanelSection } from "./PanelSection";
import { filterByQuery } from "./wordFilter";

/** The project or a graph: both keep variables the same way. */
export interface VariableOwner {
  readonly variables: readonly Variable[];
  createVariable(args: { name: string; type: BaseType; value: unknown }): number;
  setVariableValue(id: number, value: unknown): void;
  removeVariable(id: number): void;
}

export interface VariablesSectionProps {
  prefix: "Project" | "Graph";
  owner: VariableOwner;
  requestSave: () => void;
}

export function VariablesSection(props: VariablesSectionProps) {
  const [search, setSearch] = createSignal("");
  const matching = () => filterByQuery(props.owner.variables, search(), (variable) => variable.name);

  const add = () => {
    props.owner.createVariable({ name: `Variable ${props.owner.variables.length + 1}`, value: "", type: types.string });
    props.requestSave();
  };

  return (
    <PanelSection title={`${props.prefix} Variables`}>
      <div class="flex gap-1 p-1">
        <SearchField value={search()} onInput={(e) => setSearch(e.currentTarget.value)} />
        <button type="button" title="Add variable" class="px-2 hover:bg-neutral-700" onClick={add}>
          +
        </button>
      </div>
      <div class="flex flex-1 flex-col gap-2 overflow-y-auto p-1">
        <For each={matching()}>
          {(variable) => (
            <VariableBlock
              variable={variable}
              onRemove={() => {
                props.owner.removeVariable(variable.id);
                props.requestSave();
              }}
              onValue={(value) => {
                // The number fields report their first value when they mount; that is not an edit.
                if (value === variable.value) return;
                props.owner.setVariableValue(variable.id, value);
                props.requestSave();
              }}
              requestSave={props.requestSave}
            />
          )}
        </For>
      </div>
    </PanelSection>
  );
}

function VariableBlock(props: { variable: Variable; onRemove: () => void; onValue: (value: unknown) => void; requestSave: () => void }) {
  // The value as of the last frame, with the type it was read with. A graph may write the
  // variable far more often than a frame; a new type shows the value at once, so an editor made
  // for that type never starts from the old type's value.
  const framed = createFrameValue(() => ({ type: props.variable.type, value: props.variable.value }));
  const shownValue = () => {
    const last = framed();
    return last.type === props.variable.type ? last.value : props.variable.value;
  };
  const changeType = (type: BaseType) => {
    batch(() => {
      props.variable.type = type;
      props.variable.value = type.default();
    });
    props.requestSave();
  };
  return (
    <div class="flex flex-col gap-1 rounded-sm bg-neutral-800 p-1" data-variable={props.variable.name}>
      <div class="flex items-center gap-1">
        <InlineEditableLabel
          class="flex-1"
          value={props.variable.name}
          onChange={(name) => {
            props.variable.name = name;
            props.requestSave();
          }}
        />
        <button type="button" title="Delete variable" class="hover:bg-neutral-700" onClick={() => props.onRemove()}>
          <XIcon class="size-4" />
        </button>
      </div>
      <TypeEditor type={props.variable.type} onChange={changeType} />
      <VariableValueEditor type={props.variable.type} value={shownValue()} onChange={props.onValue} />
    </div>
  );
}

function isEmptyCollection(value: unknown): boolean {
  if (Array.isArray(value)) return value.length === 0;
  if (value instanceof Map) return value.size === 0;
  return true;
}

/** The value editor for a variable's type; Option and Enum values have none. */
export function VariableValueEditor(props: { type: BaseType; value: unknown; onChange: (value: unknown) => void }): JSX.Element {
  const json = () => JSON.stringify(serializeValue(props.value, props.type) ?? null, null, 2);
  const isCollection = () => props.type instanceof ListType || props.type instanceof MapType;
  return (
    <Switch>
      <Match when={props.type instanceof BoolType}>
        <Checkbox value={props.value === true} onChange={props.onChange} />
      </Match>
      <Match when={props.type instanceof StringType}>
        <SuggestionsTextField value={String(props.value ?? "")} onChange={props.onChange} />
      </Match>
      <Match when={props.type instanceof IntType}>
        <IntegerField initialValue={Number(props.value)} value={Number(props.value)} onChange={props.onChange} />
      </Match>
      <Match when={props.type instanceof FloatType}>
        <DecimalField initialValue={Number(props.value)} value={Number(props.value)} onChange={props.onChange} />
      </Match>
      <Match when={isCollection() || props.type instanceof StructType}>
        <div class="flex items-start gap-1">
          <pre class="flex-1 overflow-x-auto rounded-sm bg-neutral-900 p-1 text-xs" data-value-json>
            {json()}
          </pre>
          <Show when={isCollection() && !isEmptyCollection(props.value)}>
            <button type="button" title="Reset" class="px-1 hover:bg-neutral-700" onClick={() => props.onChange(props.type.default())}>
              <XIcon class="size-4" />
            </button>
          </Show>
        </div>
      </Match>
    </Switch>
  );
}
