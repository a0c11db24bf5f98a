import { createMutable } from "solid-js/store";

/** A project's resource item: a value the user entered, or the id of a chosen source. */
export type ResourceItem =
  | { id: number; name: string; value: unknown; sourceId?: undefined }
  | { id: number; name: string; sourceId: string | null; value?: undefined };

/** The project's entry for one resource type. */
export interface ResourceEntry {
  items: ResourceItem[];
  default: number | null;
}

/** A reactive entry, as the project keeps them. */
export function createResourceEntry(items: ResourceItem[], defaultId: number | null): ResourceEntry {
  return createMutable<ResourceEntry>({ items, default: defaultId });
}
