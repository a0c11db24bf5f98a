// The date-time profile: a date alone, or with a time and an optional offset.
const isoDateTime = /^(?:\d{4}|[+-]\d{6})(?:-\d{2}(?:-\d{2})?)?(?:T\d{2}:\d{2}(?::\d{2}(?:\.\d{3})?)?(?:Z|[+-]\d{2}:\d{2})?)?$/;

// The two forms a date writes itself in (its string form and its UTC string form), which every
// engine reads back the same way.
const dateString = /^[A-Z][a-z]{2} [A-Z][a-z]{2} \d{2} -?\d{4,6} \d{2}:\d{2}:\d{2} GMT[+-]\d{4}(?: \(.*\))?$/;
const utcString = /^[A-Z][a-z]{2}, \d{2} [A-Z][a-z]{2} -?\d{4,6} \d{2}:\d{2}:\d{2} GMT$/;

/**
 * Milliseconds since 1970-01-01 UTC, or not-a-number. Only forms whose reading every engine
 * agrees on are accepted, so a graph gives the same result in every web view.
 */
export function parseDate(text: string): number {
  if (!isoDateTime.test(text) && !dateString.test(text) && !utcString.test(text)) return Number.NaN;
  return Date.parse(text);
}
