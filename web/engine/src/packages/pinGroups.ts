/** The group numbers 0 .. count - 1 of a node whose pin groups follow a count property. */
export function pinGroups(count: number): number[] {
  const groups: number[] = [];
  for (let i = 0; i < count; i++) groups.push(i);
  return groups;
}
