/** The part of a query result the suggestions field reads. */
export interface SuggestionsQuery {
  readonly data: readonly string[] | undefined;
  refetch: () => unknown;
}

/**
 * The options the list offers: every suggestion until the user has typed while the list was
 * shown, then those containing the current text, ignoring case.
 */
export function visibleSuggestions(all: readonly string[], text: string, typed: boolean): readonly string[] {
  if (!typed) return all;
  const needle = text.toLowerCase();
  return all.filter((s) => s.toLowerCase().includes(needle));
}
