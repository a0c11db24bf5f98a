/** The search text as the menu reads it: lower-case words, split at spaces, empty ones dropped. */
export function queryWords(search: string): string[] {
  return search
    .toLowerCase()
    .split(" ")
    .filter((word) => word !== "");
}

/**
 * The words left for node names once the package had its say: a word that the package's name
 * starts with selects the package, so it need not appear in node names.
 */
export function remainingWords(words: readonly string[], packageName: string): string[] {
  const name = packageName.toLowerCase();
  return words.filter((word) => !name.startsWith(word));
}

export function schemaMatches(words: readonly string[], schemaName: string): boolean {
  const name = schemaName.toLowerCase();
  return words.every((word) => name.includes(word));
}

export interface MenuPackageInput<S> {
  name: string;
  schemas: readonly S[];
}

export interface ListedSchema<S> {
  schema: S;
  /** The index of the new node's pin to link to the held pin, when the menu has one. */
  suggestion?: number;
}

export interface ListedPackage<S> {
  name: string;
  schemas: ListedSchema<S>[];
}

export interface MenuList<S> {
  showCommentBox: boolean;
  packages: ListedPackage<S>[];
}

/**
 * What the menu lists for a search text. `suggest` is given when a pin is held: it returns the
 * pin index a schema would be linked by, or undefined to leave the schema out.
 */
export function listMenu<S extends { name: string }>(
  packages: readonly MenuPackageInput<S>[],
  search: string,
  suggest?: (schema: S) => number | undefined,
): MenuList<S> {
  const words = queryWords(search);
  const sorted = [...packages].sort((a, b) => a.name.localeCompare(b.name));
  const listed: ListedPackage<S>[] = [];
  for (const pkg of sorted) {
    const remaining = remainingWords(words, pkg.name);
    const schemas: ListedSchema<S>[] = [];
    for (const schema of pkg.schemas) {
      if (!schemaMatches(remaining, schema.name)) continue;
      if (suggest === undefined) {
        schemas.push({ schema });
        continue;
      }
      const suggestion = suggest(schema);
      if (suggestion !== undefined) schemas.push({ schema, suggestion });
    }
    if (schemas.length > 0) listed.push({ name: pkg.name, schemas });
  }
  return { showCommentBox: search === "" && suggest === undefined, packages: listed };
}

/** Next or previous highlighted item over `count` items, wrapping at both ends. */
export function moveHighlight(current: number | undefined, count: number, direction: 1 | -1): number | undefined {
  if (count === 0) return undefined;
  if (current === undefined) return direction === 1 ? 0 : count - 1;
  return (((current + direction) % count) + count) % count;
}
