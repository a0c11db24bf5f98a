export interface TextPart {
  text: string;
  marked: boolean;
}

/**
 * Splits a printed text into plain and highlighted parts. The search is trimmed and stripped of
 * every character but letters, digits, underscores and white space (so it is safe inside a
 * pattern); each run of white space separates alternatives, matched case-insensitively.
 */
export function highlightParts(text: string, search: string): TextPart[] {
  const alternatives = search
    .trim()
    .replace(/[^\p{L}\p{N}_\s]/gu, "")
    .split(/\s+/)
    .filter((word) => word !== "");
  if (alternatives.length === 0) return [{ text, marked: false }];
  const pattern = new RegExp(alternatives.join("|"), "giu");
  const parts: TextPart[] = [];
  let last = 0;
  for (const match of text.matchAll(pattern)) {
    const start = match.index;
    if (start > last) parts.push({ text: text.slice(last, start), marked: false });
    parts.push({ text: match[0], marked: true });
    last = start + match[0].length;
  }
  if (last < text.length || parts.length === 0) parts.push({ text: text.slice(last), marked: false });
  return parts;
}

export interface RowWindow {
  start: number;
  end: number;
}

/** The rows to render for a scroll position: those in view plus a few either side. */
export function visibleRows(scrollTop: number, viewportHeight: number, rowHeight: number, count: number, overscan = 5): RowWindow {
  const first = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const inView = Math.ceil(Math.max(0, viewportHeight) / rowHeight) + 1;
  return {
    start: Math.max(0, first - overscan),
    end: Math.min(count, first + inView + overscan),
  };
}
