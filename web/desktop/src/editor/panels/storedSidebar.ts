import { readStoredRecord, storeSetting } from "@kestrolune/engine";
import { createEffect } from "solid-js";
import { createStore, type SetStoreFunction } from "solid-js/store";
import { defaultSidebarState, sidebarKey, sidebarStateSchema, type SidebarState } from "./storedValue";

/** A panel's width and open flag, read from local storage once and written back whole on every change. */
export function createStoredSidebar(side: "left" | "right"): [SidebarState, SetStoreFunction<SidebarState>] {
  const key = sidebarKey(side);
  const [state, setState] = createStore<SidebarState>({ ...readStoredRecord(key, sidebarStateSchema, () => defaultSidebarState) });
  createEffect(() => storeSetting(key, { width: state.width, open: state.open }));
  return [state, setState];
}
