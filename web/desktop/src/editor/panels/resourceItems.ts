import type { ResourceEntry } from "@kestrolune/engine";

/**
 * Removes an item from a resource type's entry. The entry goes when its last item goes; when the
 * removed item was the default, the first remaining item takes over so "Default" keeps resolving.
 */
export function removeResourceItem<K>(resources: Map<K, ResourceEntry>, type: K, itemId: number): void {
  const entry = resources.get(type);
  if (entry === undefined) return;
  const index = entry.items.findIndex((item) => item.id === itemId);
  if (index < 0) return;
  entry.items.splice(index, 1);
  if (entry.items.length === 0) {
    resources.delete(type);
    return;
  }
  if (entry.default === itemId) entry.default = entry.items[0]!.id;
}
