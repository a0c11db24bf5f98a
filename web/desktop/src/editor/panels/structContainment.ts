import { StructType, type Struct } from "@kestrolune/engine";

/**
 * Whether a value of `container` holds a value of `target` without a List, Map or Option in
 * between, directly or through other structs. A struct holds itself.
 */
export function structHolds(container: Struct, target: Struct): boolean {
  const seen = new Set<Struct>();
  const visit = (struct: Struct): boolean => {
    if (struct === target) return true;
    if (seen.has(struct)) return false;
    seen.add(struct);
    return Object.values(struct.fields).some((field) => field.type instanceof StructType && visit(field.type.struct));
  };
  return visit(container);
}

/**
 * The structs a field of `edited` may take. Outside a List, Map or Option a struct that holds the
 * edited one would make its default value endless, so it is left out; a wrapper breaks the chain.
 */
export function pickableStructs(candidates: readonly Struct[], edited: Struct, insideWrapper: boolean): Struct[] {
  if (insideWrapper) return [...candidates];
  return candidates.filter((candidate) => !structHolds(candidate, edited));
}
