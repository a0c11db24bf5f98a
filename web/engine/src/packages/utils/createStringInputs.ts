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

/**
 * How many inputs a "Create String" read from a file or the clipboard starts with: every input it
 * held or was linked at, so each stored link finds its input and each stored default its place
 * (a link to the last one then adds the empty input after it). At least one.
 */
export function storedCreateStringInputCount(storedInputIds: readonly string[]): number {
  let count = 1;
  for (const id of storedInputIds) if (/^[1-9]\d*$/.test(id)) count = Math.max(count, Number(id));
  return count;
}
