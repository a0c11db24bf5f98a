/** Side of the square, in graph units, within which items count as lying on one spot. */
const SPOT = 8;

/**
 * The items, in their order, with at most `most` of those whose corner lies on one spot. Items
 * stacked deeper than that are fully covered alike, and each view costs the page memory and time:
 * ten thousand written to one place by a script would otherwise all be drawn. Moving one of the
 * drawn items off the spot lets the next one in, so every item stays reachable.
 */
export function fewPerSpot<T>(items: readonly T[], corner: (item: T) => { x: number; y: number } | undefined, most: number): T[] {
  const onSpot = new Map<string, number>();
  const kept: T[] = [];
  for (const item of items) {
    const at = corner(item);
    if (at) {
      const key = `${Math.floor(at.x / SPOT)},${Math.floor(at.y / SPOT)}`;
      const count = onSpot.get(key) ?? 0;
      if (count >= most) continue;
      onSpot.set(key, count + 1);
    }
    kept.push(item);
  }
  return kept;
}
