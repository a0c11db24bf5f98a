// The per-account flags in a reactive store, written back whole to storage on every change.
import { readStoredRecord, storeSetting } from "@kestrolune/engine";
import { createStore, produce } from "solid-js/store";
import { storageKey, storedSettingsSchema, type AccountFlags, type StoredSettings } from "./records";

/** Merges flags into an account's member (making it when missing); undefined removes the member. */
export type SetAccountFlags = (id: string, flags: AccountFlags | undefined) => void;

export function createPersistedSettings(): [StoredSettings, SetAccountFlags] {
  const [settings, setSettings] = createStore<StoredSettings>(readStoredRecord(storageKey, storedSettingsSchema, () => ({})));
  const set: SetAccountFlags = (id, flags) => {
    setSettings(
      produce((draft) => {
        if (flags === undefined) delete draft[id];
        else draft[id] = { ...draft[id], ...flags };
      }),
    );
    storeSetting(storageKey, settings);
  };
  return [settings, set];
}
