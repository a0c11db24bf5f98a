import type { IOBuilder } from "../io/ioBuilder";
import { maxPinCount } from "../io/pinCount";
import { types } from "../types/constructors";

/** A count property ("Entries", "Keys") whose value is the number of a node's pin groups. */
export function countProperty(name: string) {
  return { name, type: types.int, default: 1, max: maxPinCount };
}

/** The group numbers 0 .. count - 1 of a node whose pin groups follow a count property, at most `maxPinCount`. */
export function pinGroups(io: IOBuilder, count: number): number[] {
  const groups: number[] = [];
  const held = io.pinCount(count);
  for (let i = 0; i < held; i++) groups.push(i);
  return groups;
}
