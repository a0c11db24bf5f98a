import { createSignal, For, Show } from "solid-js";
import { Popover } from "@kobalte/core/popover";
import { findSource, type Package, type ResourceEntry, type ResourceItem, type ResourceType } from "@kestrolune/engine";
import { classNames, InlineEditableLabel, SearchField, Select, SuggestionsTextField, XIcon } from "@kestrolune/ui";
import { PanelSection } from "./PanelSection";
import { emptySourcesHint } from "./nodePropertyOptions";
import { removeResourceItem } from "./resourceItems";
import { filterByQuery } from "./wordFilter";

export interface ResourcesProject {
  readonly resources: Map<ResourceType, ResourceEntry>;
  createResource(args: { type: ResourceType; name: string }): ResourceItem;
}

export interface ResourcesSectionProps {
  project: ResourcesProject;
  /** The core's packages, in registration order. */
  packages: readonly Package[];
  requestSave: () => void;
}

export function ResourcesSection(props: ResourcesSectionProps) {
  const [search, setSearch] = createSignal("");
  const [menuOpen, setMenuOpen] = createSignal(false);
  const declaring = () => props.packages.filter((pkg) => pkg.resources.size > 0);
  const shownTypes = () =>
    [...props.project.resources.entries()]
      .map(([type, entry]) => ({ type, entry, items: filterByQuery(entry.items, search(), (item) => item.name) }))
      .filter((shown) => shown.items.length > 0);

  const add = (type: ResourceType) => {
    props.project.createResource({ type, name: "New Resource" });
    setMenuOpen(false);
    props.requestSave();
  };

  return (
    <PanelSection title="Resources">
      <div class="flex gap-1 p-1">
        <SearchField value={search()} onInput={(e) => setSearch(e.currentTarget.value)} />
        {/* In a layer of its own over the window: the section clips what stands inside it. */}
        <Popover open={menuOpen()} onOpenChange={setMenuOpen} placement="bottom-end" gutter={4} fitViewport>
          <Popover.Trigger type="button" title="Add resource" class="px-2 hover:bg-neutral-700">
            +
          </Popover.Trigger>
          <Popover.Portal>
            <Popover.Content
              role="menu"
              class={classNames(
                "z-50 flex max-h-[var(--kb-popper-content-available-height)] flex-col overflow-y-auto rounded-sm",
                "border bg-neutral-800 p-1 text-sm shadow outline-none",
              )}
            >
              <For each={declaring()}>
                {(pkg) => (
                  <>
                    <div class="px-2 text-xs text-neutral-400">{pkg.name}</div>
                    <For each={[...pkg.resources]}>
                      {(type) => (
                        <button type="button" role="menuitem" class="px-3 text-left hover:bg-neutral-700" onClick={() => add(type)}>
                          {type.name}
                        </button>
                      )}
                    </For>
                  </>
                )}
              </For>
            </Popover.Content>
          </Popover.Portal>
        </Popover>
      </div>
      <div class="flex flex-1 flex-col gap-2 overflow-y-auto p-1">
        <For each={shownTypes()}>
          {(shown) => (
            <div class="flex flex-col gap-1 rounded-sm bg-neutral-800 p-1" data-resource-type={shown.type.name}>
              <div>
                {shown.type.name} <span class="text-neutral-400">{shown.type.package?.name}</span>
              </div>
              <div class="flex items-center gap-1">
                Default
                <Select
                  options={shown.items}
                  optionValue="id"
                  optionTextValue="name"
                  getLabel={(item) => item.name}
                  value={shown.entry.items.find((item) => item.id === shown.entry.default)}
                  onChange={(item) => {
                    shown.entry.default = item.id;
                    props.requestSave();
                  }}
                />
              </div>
              <For each={shown.items}>
                {(item) => (
                  <ResourceItemRow
                    type={shown.type}
                    item={item}
                    onRemove={() => {
                      removeResourceItem(props.project.resources, shown.type, item.id);
                      props.requestSave();
                    }}
                    requestSave={props.requestSave}
                  />
                )}
              </For>
            </div>
          )}
        </For>
      </div>
    </PanelSection>
  );
}

function ResourceItemRow(props: { type: ResourceType; item: ResourceItem; onRemove: () => void; requestSave: () => void }) {
  const sources = () => (props.type.sources !== undefined ? props.type.sources(props.type.package) : []);
  return (
    <div class="flex flex-col gap-1" data-resource-item={props.item.name}>
      <div class="flex items-center gap-1">
        <InlineEditableLabel
          class="flex-1"
          value={props.item.name}
          onChange={(name) => {
            props.item.name = name;
            props.requestSave();
          }}
        />
        <button type="button" title="Delete resource" class="hover:bg-neutral-700" onClick={() => props.onRemove()}>
          <XIcon class="size-4" />
        </button>
      </div>
      <Show when={props.type.sources !== undefined && "sourceId" in props.item && props.item.sourceId !== undefined}>
        <Show
          when={sources().length > 0}
          fallback={
            <p class="text-xs text-muted-foreground" data-empty-sources>
              {emptySourcesHint(props.type)}
            </p>
          }
        >
          <Select
            options={sources()}
            optionValue="id"
            optionTextValue="display"
            getLabel={(source) => source.display}
            value={findSource(sources(), props.item.sourceId)}
            onChange={(source) => {
              (props.item as { sourceId: string | null }).sourceId = source.id;
              props.requestSave();
            }}
          />
        </Show>
      </Show>
      <Show when={props.type.type !== undefined && props.item.value !== undefined}>
        <SuggestionsTextField
          value={String(props.item.value)}
          onChange={(text) => {
            (props.item as { value: unknown }).value = text;
            props.requestSave();
          }}
        />
      </Show>
    </div>
  );
}
