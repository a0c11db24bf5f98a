import { For, Match, Show, Switch } from "solid-js";
import {
  BoolType,
  FloatType,
  IntType,
  StringType,
  type ChoicePropertyDefinition,
  type Node,
  type PropertyDefinition,
  type ResourcePropertyDefinition,
  type ValuePropertyDefinition,
} from "@kestrolune/engine";
import { Checkbox, DecimalField, IntegerField, Select, SuggestionsTextField } from "@kestrolune/ui";
import { PanelSection } from "./PanelSection";
import { emptyResourceHint, resourceOptions, shownResourceOption } from "./nodePropertyOptions";

type Definition = PropertyDefinition & { id: string };

export interface NodePropertiesSectionProps {
  node: Node;
  requestSave: () => void;
}

export function NodePropertiesSection(props: NodePropertiesSectionProps) {
  const definitions = () => Object.values(props.node.schema.properties) as Definition[];
  const set = (id: string, value: unknown) => {
    props.node.setProperty(id, value);
    props.requestSave();
  };
  return (
    <PanelSection title="Node Properties">
      <div class="flex flex-1 flex-col gap-2 overflow-y-auto p-1">
        <Show when={definitions().length > 0} fallback={<div class="p-1 text-neutral-400">Node has no properties</div>}>
          <For each={definitions()}>
            {(definition) => (
              <div class="flex flex-col gap-1 rounded-sm bg-neutral-800 p-1" data-property={definition.name}>
                <div class="font-medium">{definition.name}</div>
                <Switch>
                  <Match when={"source" in definition}>
                    <ChoiceProperty node={props.node} definition={definition as ChoicePropertyDefinition & { id: string }} set={set} />
                  </Match>
                  <Match when={"resource" in definition}>
                    <ResourceProperty node={props.node} definition={definition as ResourcePropertyDefinition & { id: string }} set={set} />
                  </Match>
                  <Match when={true}>
                    <ValueProperty node={props.node} definition={definition as ValuePropertyDefinition & { id: string }} set={set} />
                  </Match>
                </Switch>
              </div>
            )}
          </For>
        </Show>
      </div>
    </PanelSection>
  );
}

type PropertyProps<D> = { node: Node; definition: D & { id: string }; set: (id: string, value: unknown) => void };

function ChoiceProperty(props: PropertyProps<ChoicePropertyDefinition>) {
  const choices = () => props.definition.source({ node: props.node });
  return (
    <Select
      options={choices()}
      optionValue="id"
      optionTextValue="display"
      getLabel={(choice) => choice.display}
      value={choices().find((choice) => choice.id === props.node.state.properties[props.definition.id])}
      onChange={(choice) => props.set(props.definition.id, choice.id)}
    />
  );
}

function ResourceProperty(props: PropertyProps<ResourcePropertyDefinition>) {
  const options = () => resourceOptions(props.node.graph.project.resources.get(props.definition.resource));
  return (
    <Show
      when={options().length > 0}
      fallback={
        <p class="text-xs text-muted-foreground" data-empty-resource>
          {emptyResourceHint(props.definition.resource)}
        </p>
      }
    >
      <Select
        options={options()}
        optionValue="key"
        optionTextValue="label"
        getLabel={(option) => option.label}
        value={shownResourceOption(options(), props.node.state.properties[props.definition.id])}
        onChange={(option) => props.set(props.definition.id, option.id)}
      />
    </Show>
  );
}

/** A typed value; shown only while the node holds one for the property. */
function ValueProperty(props: PropertyProps<ValuePropertyDefinition>) {
  const id = () => props.definition.id;
  const held = () => props.node.state.properties[id()];
  const change = (value: unknown) => {
    // The number fields report their first value when they mount; that is not an edit.
    if (value !== held()) props.set(id(), value);
  };
  return (
    <Show when={held() !== undefined}>
      <Switch>
        <Match when={props.definition.type instanceof BoolType}>
          <Checkbox value={held() === true} onChange={change} />
        </Match>
        <Match when={props.definition.type instanceof StringType}>
          <SuggestionsTextField value={String(held())} onChange={change} />
        </Match>
        <Match when={props.definition.type instanceof IntType}>
          <IntegerField initialValue={Number(held())} value={Number(held())} max={props.definition.max} onChange={change} />
        </Match>
        <Match when={props.definition.type instanceof FloatType}>
          <DecimalField initialValue={Number(held())} value={Number(held())} onChange={change} />
        </Match>
      </Switch>
    </Show>
  );
}
