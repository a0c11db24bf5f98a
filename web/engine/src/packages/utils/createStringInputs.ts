/**
 * How many inputs "Create String" keeps, given which of its current inputs are linked: exactly
 * one unlinked input follows the last linked one, and unlinked ones between linked ones stay.
 */
export function createStringInputCount(linked: readonly boolean[]): number {
  const count = linked.length;
  if (count === 0) return 1;
  if (linked[count - 1]) return count + 1;
  if (count === 1 || linked[count - 2]) return count;
  const lastLinked = linked.lastIndexOf(true);
  return lastLinked < 0 ? 1 : lastLinked + 2;
}
