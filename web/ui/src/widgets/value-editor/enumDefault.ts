/** The part of an enum variant the value editor needs. */
export interface VariantLike {
  name: string;
  default(): unknown;
}

function variantNameOf(value: unknown): string | undefined {
  if (typeof value !== "object" || value === null) return undefined;
  const name = (value as { variant?: unknown }).variant;
  return typeof name === "string" ? name : undefined;
}

/**
 * The variant an enum input shows for its default value. A default naming a variant the enum no
 * longer has (renamed or removed) is replaced by the first variant's default, returned as `reset`.
 */
export function shownVariant<V extends VariantLike>(
  variants: readonly V[],
  defaultValue: unknown,
): { variant: V; reset?: unknown } | undefined {
  const name = variantNameOf(defaultValue);
  const match = variants.find((v) => v.name === name);
  if (match) return { variant: match };
  const first = variants[0];
  return first && { variant: first, reset: first.default() };
}
