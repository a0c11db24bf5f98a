// Commit rules of the numeric fields, kept free of the DOM so they can be checked directly.
//
// A number that overflows to Infinity ("1e999", or 309 digits in the integer field) would be
// written to the project file as null and leave the input without an editor after a reload, so a
// non-finite result counts as text that does not parse.

/** The number a field starts with: its initial value when that is a finite number, else 0. */
export function startNumber(initialValue: unknown): number {
  return typeof initialValue === "number" && Number.isFinite(initialValue) ? initialValue : 0;
}

/** Typed input of the integer field: digits only, no sign, no separators. */
export function isAcceptedIntegerInput(text: string): boolean {
  return /^[0-9]*$/.test(text);
}

/** The integer field's number for its text; NaN when the text holds no finite integer. */
export function integerFromText(text: string): number {
  if (!/^[0-9]+$/.test(text)) return Number.NaN;
  const n = Number(text);
  return Number.isFinite(n) ? Math.round(n) : Number.NaN;
}

const decimalPattern = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/;

/** A decimal number for the text, or null when it does not parse to a finite number. */
export function parseDecimal(text: string): number | null {
  const trimmed = text.trim();
  if (!decimalPattern.test(trimmed)) return null;
  const n = Number(trimmed);
  return Number.isFinite(n) ? n : null;
}

/** What leaving a field does: the text and number it shows, and the number it reports, if any. */
export interface Commit {
  text: string;
  number: number;
  report: number | null;
}

/** `max`, when given, is the highest number the field takes: more is shown and reported as `max`. */
export function commitInteger(text: string, held: number, initialValue: number, max?: number): Commit {
  if (text === "") return { text: "0", number: 0, report: 0 };
  if (!Number.isFinite(held)) return { text: String(initialValue), number: initialValue, report: null };
  if (max !== undefined && held > max) return { text: String(max), number: max, report: max };
  return { text, number: held, report: held };
}

export function commitDecimal(text: string, initialValue: number): Commit {
  if (text === "") return { text: "0", number: 0, report: 0 };
  const parsed = parseDecimal(text);
  if (parsed === null) return { text: String(initialValue), number: initialValue, report: null };
  return { text: String(parsed), number: parsed, report: parsed };
}

/** One step of the integer field from its held number; a broken number steps from the start. */
export function stepInteger(held: number, delta: number, initialValue: number, max?: number): number {
  const base = Number.isFinite(held) ? held : initialValue;
  const stepped = Math.round(base + delta);
  return max !== undefined && stepped > max ? max : stepped;
}
