/** Lower-cased words of a text, split at spaces, empty words dropped. */
export function wordsOf(text: string): string[] {
  return text
    .toLowerCase()
    .split(" ")
    .filter((word) => word !== "");
}

/** Whether every query word is contained in at least one of the text's words; an empty query matches. */
export function matchesQuery(query: string, text: string): boolean {
  const queryWords = wordsOf(query);
  if (queryWords.length === 0) return true;
  const words = wordsOf(text);
  return queryWords.every((queryWord) => words.some((word) => word.includes(queryWord)));
}

/** The entries whose text matches the query, in their original order. */
export function filterByQuery<T>(entries: Iterable<T>, query: string, textOf: (entry: T) => string): T[] {
  const matching: T[] = [];
  for (const entry of entries) if (matchesQuery(query, textOf(entry))) matching.push(entry);
  return matching;
}
