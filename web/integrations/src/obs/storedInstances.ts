// The stored list of OBS instances under "obs-instances": one {url, password} per instance,
// in list order. A list that does not parse or fit loads nothing and is left as it is.
import { readStoredRecord, storeSetting, type KeyValueStore } from "@kestrolune/engine";
import { z } from "zod";

export const storageKey = "obs-instances";

const storedInstancesSchema = z.array(z.object({ url: z.string(), password: z.string().nullable() }));

export type StoredInstance = z.infer<typeof storedInstancesSchema>[number];

export function readStoredInstances(storage: KeyValueStore): StoredInstance[] {
  return readStoredRecord(storageKey, storedInstancesSchema, () => [], storage);
}

export function writeStoredInstances(storage: KeyValueStore, instances: StoredInstance[]): void {
  storeSetting(
    storageKey,
    instances.map(({ url, password }) => ({ url, password })),
    storage,
  );
}
