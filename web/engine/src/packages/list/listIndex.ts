/**
 * Where an insert, set or remove at `index` lands in a list of `length` items: a negative index
 * counts from the end (stopping at 0), and anything past the end is the end.
 */
export function listPosition(length: number, index: number): number {
  const position = index < 0 ? Math.max(length + index, 0) : index;
  return Math.min(position, length);
}

/** Where a read at `index` lands: a negative index counts from the end once; undefined outside the list. */
export function readPosition(length: number, index: number): number | undefined {
  const position = index < 0 ? length + index : index;
  return position >= 0 && position < length ? position : undefined;
}
