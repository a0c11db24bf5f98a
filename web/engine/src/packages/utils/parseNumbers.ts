import { None, Some, type Option } from "../../option/option";

/** The whole text as a number (decimal, Infinity, or 0x/0o/0b whole numbers), rounded down. */
export function stringToInt(text: string): Option<number> {
  if (text === "") return None;
  const value = Number(text);
  return Number.isNaN(value) ? None : Some(Math.floor(value));
}

/** The longest run of digits in the base after white space and a sign; the rest is ignored. */
export function stringToIntInBase(text: string, base: number): Option<number> {
  const value = Number.parseInt(text, base);
  return Number.isNaN(value) ? None : Some(value);
}

/** The longest decimal number (or Infinity) at the start, after white space. */
export function stringToFloat(text: string): Option<number> {
  const value = Number.parseFloat(text);
  return Number.isNaN(value) ? None : Some(value);
}
