// The type editor's view of a data type: the chips it draws and the types a pick produces.
// Kept apart from the engine's classes behind `TypeAlgebra`, so the chip logic is plain functions.

export type PrimitiveName = "String" | "Int" | "Float" | "Bool";
export type ContainerKind = "Option" | "List" | "Map";

export const primitiveNames: readonly PrimitiveName[] = ["String", "Int", "Float", "Bool"];
export const containerKinds: readonly ContainerKind[] = ["Option", "List", "Map"];

/** A chip: a container holding the chips of its inner type, or a single chip with its text. */
export type Chip<T> = { kind: "container"; container: ContainerKind; inner: T } | { kind: "leaf"; label: string };

export interface TypeAlgebra<T, S, E> {
  chipOf(type: T): Chip<T>;
  primitive(name: PrimitiveName): T;
  container(kind: ContainerKind, inner: T): T;
  struct(definition: S): T;
  enum(definition: E): T;
}

/** What the picker offers. */
export type Pick<S, E> =
  | { kind: "primitive"; name: PrimitiveName }
  | { kind: "container"; container: ContainerKind }
  | { kind: "struct"; definition: S }
  | { kind: "enum"; definition: E };

/** The type a picked container wraps: a container chip's inner type, otherwise the chip's own. */
export function innerTypeOf<T, S, E>(algebra: TypeAlgebra<T, S, E>, type: T): T {
  const chip = algebra.chipOf(type);
  return chip.kind === "container" ? chip.inner : type;
}

/** The type that replaces the clicked chip's type. */
export function typeForPick<T, S, E>(algebra: TypeAlgebra<T, S, E>, pick: Pick<S, E>, innerType: T): T {
  switch (pick.kind) {
    case "primitive":
      return algebra.primitive(pick.name);
    case "container":
      return algebra.container(pick.container, innerType);
    case "struct":
      return algebra.struct(pick.definition);
    case "enum":
      return algebra.enum(pick.definition);
  }
}
