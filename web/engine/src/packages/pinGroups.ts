import type { IOBuilder } from "../io/ioBuilder";
import { maxPinCount, type LinkedPinIds } from "../io/pinCount";
import { types } from "../types/constructors";

/** A count property ("Entries", "Keys") whose value is the number of a node's pin groups. */
export function countProperty(name: string) {
  return { name, type: types.int, default: 1, max: maxPinCount };
}

/** The pins of group `i` have ids that end in "-i" ("key-3", "value-3"). */
const groupPinId = /-(\d+)$/;

/** How many groups a node needs so that each of its linked pins exists. */
function groupsLinked({ inputs, outputs }: LinkedPinIds): number {
  let count = 0;
  for (const id of [...inputs, ...outputs]) {
    const match = groupPinId.exec(id);
    if (match) count = Math.max(count, Number(match[1]) + 1);
  }
  return count;
}

/** The group numbers 0 .. count - 1 of a node whose pin groups follow a count property, at most `maxPinCount`. */
export function pinGroups(io: IOBuilder, count: number): number[] {
  const groups: number[] = [];
  const held = io.pinCount(count, groupsLinked);
  for (let i = 0; i < held; i++) groups.push(i);
  return groups;
}
