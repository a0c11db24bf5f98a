import { createSignal, type Accessor } from "solid-js";

/** Reads a JSON value from local storage; a missing or unreadable value gives the fallback. */
export function readStored<T>(key: string, fallback: T, isValid: (value: unknown) => value is T): T {
  try {
    const text = localStorage.getItem(key);
    if (text === null) return fallback;
    const value: unknown = JSON.parse(text);
    return isValid(value) ? value : fallback;
  } catch {
    return fallback;
  }
}

export function writeStored(key: string, value: unknown): void {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // Storage full or unavailable: the value lives on for this session only.
  }
}

/** A signal read from local storage when created and written back whole on every change. */
export function createStoredSignal<T>(
  key: string,
  fallback: T,
  isValid: (value: unknown) => value is T,
): [Accessor<T>, (value: T) => void] {
  const [value, setValue] = createSignal<T>(readStored(key, fallback, isValid));
  const set = (next: T) => {
    setValue(() => next);
    writeStored(key, next);
  };
  return [value, set];
}

export const isNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

export const isStringList = (value: unknown): value is string[] =>
  Array.isArray(value) && value.every((item) => typeof item === "string");

export interface SidebarState {
  width: number;
  open: boolean;
}

export const isSidebarState = (value: unknown): value is SidebarState =>
  typeof value === "object" && value !== null && isNumber((value as SidebarState).width) && typeof (value as SidebarState).open === "boolean";

export const defaultSidebarState: SidebarState = { width: 250, open: true };

export const sidebarKey = (side: "left" | "right") => `${side}-sidebar`;
export const openSectionsKey = (panelName: string) => `sidebar-${panelName}`;
export const sectionHeightKey = (title: string) => `sidebar-section-${title}-height`;
