// The stored list of OBS instances under "obs-instances": one {url, password} per instance,
// in list order. A list that does not parse or fit loads nothing and is left as it is.
import { z } from "zod";

export const storageKey = "obs-instances";

const storedInstancesSchema = z.array(z.object({ url: z.string(), password: z.string().nullable() }));

export type StoredInstance = z.infer<typeof storedInstancesSchema>[number];

export function readStoredInstances(storage: Storage): StoredInstance[] {
  const text = storage.getItem(storageKey);
  if (text === null) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    parsed = undefined;
  }
  const checked = storedInstancesSchema.safeParse(parsed);
  if (checked.success) return checked.data;
  // The text holds passwords: it is never printed.
  console.warn(`The stored OBS instances ("${storageKey}") could not be read; starting with none.`);
  return [];
}

export function writeStoredInstances(storage: Storage, instances: StoredInstance[]): void {
  storage.setItem(storageKey, JSON.stringify(instances.map(({ url, password }) => ({ url, password }))));
}
