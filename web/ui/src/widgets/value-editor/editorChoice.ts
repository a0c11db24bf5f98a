import { BaseType, BoolType, Enum, EnumType, FloatType, IntType, StringType, WildcardType } from "@kestrolune/engine";

/** Which control edits an unlinked data input's default value. */
export type EditorChoice = { kind: "bool" } | { kind: "string" } | { kind: "int" } | { kind: "float" } | { kind: "enum"; enum: Enum };

/** The type a wildcard stands for, or undefined while it is unresolved. */
function concreteType(type: BaseType): BaseType | undefined {
  let current: BaseType = type;
  while (current instanceof WildcardType) {
    const resolved = current.wildcard.value();
    if (resolved.isNone()) return undefined;
    current = resolved.value;
  }
  return current;
}

/**
 * The editor for an input of this type holding this default. Primitives need a default (an input
 * whose wildcard has just resolved may still hold null); any other type has no editor.
 */
export function editorChoiceFor(type: BaseType, defaultValue: unknown): EditorChoice | undefined {
  const concrete = concreteType(type);
  if (concrete instanceof EnumType) return { kind: "enum", enum: concrete.inner };
  if (defaultValue === null || defaultValue === undefined) return undefined;
  if (concrete instanceof BoolType) return { kind: "bool" };
  if (concrete instanceof StringType) return { kind: "string" };
  if (concrete instanceof IntType) return { kind: "int" };
  if (concrete instanceof FloatType) return { kind: "float" };
  return undefined;
}

export function sameChoice(a: EditorChoice | undefined, b: EditorChoice | undefined): boolean {
  if (a === undefined || b === undefined) return a === b;
  if (a.kind === "enum" && b.kind === "enum") return a.enum === b.enum;
  return a.kind === b.kind;
}

/** The start of a numeric field: the default read from its text when truthy, else 0. */
export function numericStart(defaultValue: unknown, parse: (text: string) => number): number {
  return defaultValue ? parse(String(defaultValue)) : 0;
}
