import { createSignal, For, Match, Switch, type JSX } from "solid-js";
import type { CustomEvent, CustomStruct, Project } from "@kestrolune/engine";
import toast from "solid-toast";
import { InlineEditableLabel, SearchField, TypeEditor, XIcon, classNames } from "@kestrolune/ui";
import { PanelSection } from "./PanelSection";
import { pickableStructs } from "./structContainment";
import { filterByQuery } from "./wordFilter";

type Tab = "Events" | "Structs";

const refuseWithToast = (message: string) => void toast.error(message, { duration: 8000 });

export interface CustomTypesProject {
  readonly customEvents: Project["customEvents"];
  readonly customStructs: Project["customStructs"];
  createCustomEvent(): CustomEvent;
  createCustomStruct(): CustomStruct;
  deleteCustomStruct(id: number): string | undefined;
}

export interface CustomTypesSectionProps {
  project: CustomTypesProject;
  requestSave: () => void;
  /** Tells the user why a struct was not deleted. */
  refuse?: (message: string) => void;
}

/** Why a struct that is still in use stays. */
export function structInUseMessage(structName: string, user: string): string {
  return `The struct "${structName}" was not deleted: ${user} still uses it. Change that type first.`;
}

/** The project's own event and struct types. Every edit here requests a save: none emits "modified". */
export function CustomTypesSection(props: CustomTypesSectionProps) {
  const [tab, setTab] = createSignal<Tab>("Events");
  const [search, setSearch] = createSignal("");
  const switchTab = (next: Tab) => {
    setTab(next);
    setSearch("");
  };
  const add = () => {
    if (tab() === "Events") props.project.createCustomEvent();
    else props.project.createCustomStruct();
    props.requestSave();
  };

  return (
    <PanelSection title="Custom Types">
      <div class="flex gap-1 px-1 pt-1" role="tablist">
        <For each={["Events", "Structs"] as const}>
          {(name) => (
            <button
              type="button"
              role="tab"
              aria-selected={tab() === name}
              class={classNames("flex-1 rounded-sm px-2 py-0.5", tab() === name ? "bg-neutral-700" : "hover:bg-neutral-800")}
              onClick={() => switchTab(name)}
            >
              {name}
            </button>
          )}
        </For>
      </div>
      <div class="flex gap-1 p-1">
        <SearchField value={search()} onInput={(e) => setSearch(e.currentTarget.value)} />
        <button type="button" title={tab() === "Events" ? "Add event" : "Add struct"} class="px-2 hover:bg-neutral-700" onClick={add}>
          +
        </button>
      </div>
      <div class="flex flex-1 flex-col gap-2 overflow-y-auto p-1">
        <Switch>
          <Match when={tab() === "Events"}>
            <For each={filterByQuery(props.project.customEvents.values(), search(), (event) => event.name)}>
              {(event) => (
                <EventBlock
                  event={event}
                  onRemove={() => {
                    props.project.customEvents.delete(event.id);
                    props.requestSave();
                  }}
                  requestSave={props.requestSave}
                />
              )}
            </For>
          </Match>
          <Match when={tab() === "Structs"}>
            <For each={filterByQuery(props.project.customStructs.values(), search(), (struct) => struct.name)}>
              {(struct) => (
                <StructBlock
                  struct={struct}
                  onRemove={() => {
                    const user = props.project.deleteCustomStruct(struct.id);
                    if (user === undefined) props.requestSave();
                    else (props.refuse ?? refuseWithToast)(structInUseMessage(struct.name, user));
                  }}
                  requestSave={props.requestSave}
                />
              )}
            </For>
          </Match>
        </Switch>
      </div>
    </PanelSection>
  );
}

function BlockHeader(props: {
  name: string;
  kind: string;
  onRename: (name: string) => void;
  onAddField: () => void;
  onRemove: () => void;
}) {
  return (
    <div class="flex items-center gap-1">
      <InlineEditableLabel class="flex-1 font-medium" value={props.name} onChange={props.onRename} />
      <button type="button" title="Add field" class="px-1 hover:bg-neutral-700" onClick={() => props.onAddField()}>
        +
      </button>
      <button type="button" title={`Delete ${props.kind}`} class="hover:bg-neutral-700" onClick={() => props.onRemove()}>
        <XIcon class="size-4" />
      </button>
    </div>
  );
}

function FieldRow(props: { name: string; onRename: (name: string) => void; onRemove: () => void; children: JSX.Element }) {
  return (
    <div class="flex flex-col gap-1 pl-2" data-field={props.name}>
      <div class="flex items-center gap-1">
        <InlineEditableLabel class="flex-1" value={props.name} onChange={props.onRename} />
        <button type="button" title="Delete field" class="hover:bg-neutral-700" onClick={() => props.onRemove()}>
          <XIcon class="size-3" />
        </button>
      </div>
      {props.children}
    </div>
  );
}

function EventBlock(props: { event: CustomEvent; onRemove: () => void; requestSave: () => void }) {
  const event = props.event;
  return (
    <div class="flex flex-col gap-1 rounded-sm bg-neutral-800 p-1" data-custom-event={event.name}>
      <BlockHeader
        name={event.name}
        kind="event"
        onRename={(name) => {
          event.name = name;
          props.requestSave();
        }}
        onAddField={() => {
          event.createField();
          props.requestSave();
        }}
        onRemove={props.onRemove}
      />
      <For each={event.fields}>
        {(field) => (
          <FieldRow
            name={field.name}
            onRename={(name) => {
              event.editFieldName(field.id, name);
              props.requestSave();
            }}
            onRemove={() => {
              event.deletePin(field.id);
              props.requestSave();
            }}
          >
            <TypeEditor
              type={field.type}
              onChange={(type) => {
                event.editFieldType(field.id, type);
                props.requestSave();
              }}
            />
          </FieldRow>
        )}
      </For>
    </div>
  );
}

function StructBlock(props: { struct: CustomStruct; onRemove: () => void; requestSave: () => void }) {
  const struct = props.struct;
  return (
    <div class="flex flex-col gap-1 rounded-sm bg-neutral-800 p-1" data-custom-struct={struct.name}>
      <BlockHeader
        name={struct.name}
        kind="struct"
        onRename={(name) => {
          struct.name = name;
          props.requestSave();
        }}
        onAddField={() => {
          struct.addField();
          props.requestSave();
        }}
        onRemove={props.onRemove}
      />
      <For each={Object.values(struct.fields)}>
        {(field) => (
          <FieldRow
            name={field.name || field.id}
            onRename={(name) => {
              field.name = name;
              props.requestSave();
            }}
            onRemove={() => {
              struct.removeField(field.id);
              props.requestSave();
            }}
          >
            <TypeEditor
              type={field.type}
              structChoices={(candidates, insideWrapper) => pickableStructs(candidates, struct, insideWrapper)}
              onChange={(type) => {
                struct.editFieldType(field.id, type);
                props.requestSave();
              }}
            />
          </FieldRow>
        )}
      </For>
    </div>
  );
}
