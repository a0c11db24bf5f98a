const units = [
  ["years", 31_536_000_000],
  ["months", 2_628_000_000],
  ["days", 86_400_000],
  ["hours", 3_600_000],
  ["minutes", 60_000],
  ["seconds", 1_000],
] as const;

type Parts = Record<(typeof units)[number][0] | "milliseconds", number>;

/** Splits a duration into calendar-like units, each taken toward zero with the rest carried on. */
export function splitDuration(ms: number): Parts {
  const parts = {} as Parts;
  let rest = ms;
  for (const [name, size] of units) {
    parts[name] = Math.trunc(rest / size);
    rest -= parts[name] * size;
  }
  parts.milliseconds = Math.trunc(rest);
  return parts;
}

// Tried in this order at each position; each letter run takes as many letters as it can.
const token = /\[[^\]]*\]|Y{1,4}|M{1,4}|D{1,2}|d{1,4}|H{1,2}|h{1,2}|a|A|m{1,2}|s{1,2}|Z{1,2}|SSS/g;

const pad = (value: number, width: number) => String(value).padStart(width, "0");

export const defaultTimePattern = "YYYY-MM-DDTHH:mm:ss";

/** Writes a duration with a date-like pattern; tokens without a value read "undefined". */
export function formatDuration(ms: number, pattern: string): string {
  const p = splitDuration(ms);
  const values: Record<string, string> = {
    Y: String(p.years),
    YY: pad(p.years, 2),
    YYYY: pad(p.years, 4),
    M: String(p.months),
    MM: pad(p.months, 2),
    D: String(p.days),
    DD: pad(p.days, 2),
    H: String(p.hours),
    HH: pad(p.hours, 2),
    m: String(p.minutes),
    mm: pad(p.minutes, 2),
    s: String(p.seconds),
    ss: pad(p.seconds, 2),
    SSS: pad(p.milliseconds, 3),
  };
  return (pattern || defaultTimePattern).replace(token, (match) => {
    if (match.startsWith("[")) return match.slice(1, -1);
    return Object.hasOwn(values, match) ? values[match]! : "undefined";
  });
}
