// The type editor's view of a data type: the chips it draws and the types a pick produces.
import { BaseType, Enum, ListType, MapType, OptionType, Struct, types } from "@kestrolune/engine";

export type PrimitiveName = "String" | "Int" | "Float" | "Bool";
export type ContainerKind = "Option" | "List" | "Map";

export const primitiveNames: readonly PrimitiveName[] = ["String", "Int", "Float", "Bool"];
export const containerKinds: readonly ContainerKind[] = ["Option", "List", "Map"];

/** A chip: a container holding the chips of its inner type, or a single chip with its text. */
export type Chip = { kind: "container"; container: ContainerKind; inner: BaseType } | { kind: "leaf"; label: string };

export function chipOf(type: BaseType): Chip {
  if (type instanceof OptionType) return { kind: "container", container: "Option", inner: type.inner };
  if (type instanceof ListType) return { kind: "container", container: "List", inner: type.item };
  if (type instanceof MapType) return { kind: "container", container: "Map", inner: type.value };
  return { kind: "leaf", label: type.toString() };
}

const primitives: Record<PrimitiveName, BaseType> = {
  String: types.string,
  Int: types.int,
  Float: types.float,
  Bool: types.bool,
};

export function containerOf(kind: ContainerKind, inner: BaseType): BaseType {
  switch (kind) {
    case "Option":
      return types.option(inner);
    case "List":
      return types.list(inner);
    case "Map":
      return types.map(inner);
  }
}

/** What the picker offers. */
export type Pick =
  | { kind: "primitive"; name: PrimitiveName }
  | { kind: "container"; container: ContainerKind }
  | { kind: "struct"; definition: Struct }
  | { kind: "enum"; definition: Enum };

/** The type a picked container wraps: a container chip's inner type, otherwise the chip's own. */
export function innerTypeOf(type: BaseType): BaseType {
  const chip = chipOf(type);
  return chip.kind === "container" ? chip.inner : type;
}

/** The type that replaces the clicked chip's type. */
export function typeForPick(pick: Pick, innerType: BaseType): BaseType {
  switch (pick.kind) {
    case "primitive":
      return primitives[pick.name];
    case "container":
      return containerOf(pick.container, innerType);
    case "struct":
      return types.struct(pick.definition);
    case "enum":
      return types.enum(pick.definition);
  }
}
