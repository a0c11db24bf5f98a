import { defaultMarker, type DefaultMarker, type ResourceEntry, type ResourceType } from "@kestrolune/engine";

/** One choice of a resource property's select: the project's default, or one item. */
export interface ResourceOption {
  /** Unique within the select. */
  key: string;
  /** What the node stores when this option is chosen. */
  id: number | DefaultMarker;
  label: string;
}

/**
 * The choices of a resource property: the default (labelled by the item it currently stands for)
 * and then every item. A type the project holds no entry for offers nothing.
 */
export function resourceOptions(entry: ResourceEntry | undefined): ResourceOption[] {
  if (entry === undefined) return [];
  const defaultItem = entry.items.find((item) => item.id === entry.default);
  return [
    { key: "default", id: defaultMarker, label: defaultItem === undefined ? "No Items Available" : `Default (${defaultItem.name})` },
    ...entry.items.map((item) => ({ key: `item-${item.id}`, id: item.id, label: item.name })),
  ];
}

/** The option a stored value shows: its item, or else the default option. */
export function shownResourceOption(options: readonly ResourceOption[], stored: unknown): ResourceOption | undefined {
  return options.find((option) => option.id === stored) ?? options[0];
}

/** What a resource item's source select says while it offers nothing: where its entries come from. */
export function emptySourcesHint(type: ResourceType): string {
  return (type.sources === undefined ? undefined : type.sourcesHint) ?? `No ${type.name} to choose from yet.`;
}

/**
 * What a resource property with nothing to choose says instead: the items are made in the
 * Resources panel, under the type's package in its + menu. An item only picks one of the type's
 * entries (a connection, an account), so while there are none it says where those come from too.
 */
export function emptyResourceHint(type: ResourceType): string {
  const path = type.package === undefined ? `+ → ${type.name}` : `+ → ${type.package.name} → ${type.name}`;
  const hint = `No ${type.name} yet. Add one in the Resources panel: ${path}.`;
  return type.sources !== undefined && type.sources(type.package).length === 0 ? `${hint} ${emptySourcesHint(type)}` : hint;
}
