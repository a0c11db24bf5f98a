/** Side of the square, in graph units, within which items count as lying on one spot. */
const SPOT = 8;

/**
 * The items, in their order, with at most the last `most` of those whose corner lies on one spot:
 * the last are drawn on top, and those deeper down are covered. Each view costs the page memory
 * and time, and ten thousand nodes written to one place by a script would otherwise all be drawn.
 * Moving one of the kept items off the spot lets the next one in, so every item stays reachable.
 */
export function fewPerSpot<T>(items: readonly T[], corner: (item: T) => { x: number; y: number } | undefined, most: number): T[] {
  const onSpot = new Map<string, number>();
  const kept: T[] = [];
  for (let i = items.length - 1; i >= 0; i--) {
    const item = items[i]!;
    const at = corner(item);
    if (at) {
      const key = `${Math.floor(at.x / SPOT)},${Math.floor(at.y / SPOT)}`;
      const count = onSpot.get(key) ?? 0;
      if (count >= most) continue;
      onSpot.set(key, count + 1);
    }
    kept.push(item);
  }
  return kept.reverse();
}
