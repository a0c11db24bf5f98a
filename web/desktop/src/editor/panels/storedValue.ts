import { readStoredRecord, storeSetting } from "@kestrolune/engine";
import { createSignal, type Accessor } from "solid-js";
import { z } from "zod";

/**
 * A signal read from local storage when created (a missing or unfit value gives the fallback) and
 * written back whole on every change.
 */
export function createStoredSignal<S extends z.ZodType>(
  key: string,
  fallback: z.output<S>,
  schema: S,
): [Accessor<z.output<S>>, (value: z.output<S>) => void] {
  const [value, setValue] = createSignal<z.output<S>>(readStoredRecord(key, schema, () => fallback));
  const set = (next: z.output<S>) => {
    setValue(() => next);
    storeSetting(key, next);
  };
  return [value, set];
}

export const heightSchema = z.number();

export const titleListSchema = z.array(z.string());

export const sidebarStateSchema = z.object({ width: z.number(), open: z.boolean() });

export type SidebarState = z.infer<typeof sidebarStateSchema>;

export const defaultSidebarState: SidebarState = { width: 250, open: true };

export const sidebarKey = (side: "left" | "right") => `${side}-sidebar`;
export const openSectionsKey = (panelName: string) => `sidebar-${panelName}`;
export const sectionHeightKey = (title: string) => `sidebar-section-${title}-height`;
