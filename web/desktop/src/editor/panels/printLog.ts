// The Print Output section's entries. Printed texts come from outside (chat, HTTP replies, a
// socket) and may be of any size, so a row shows only the beginning of its text, and the log
// lets its oldest entries go once the texts it holds pass a budget.

export interface PrintEntry {
  /** The whole printed text; only its beginning when the text is longer than the log can hold. */
  text: string;
  /** The beginning shown in the row, searched and highlighted. */
  shown: string;
  /** The printed text's length in UTF-16 units. */
  length: number;
  timestamp: Date;
}

export interface PrintLogLimits {
  /** Characters of a text shown in its row. */
  shownChars: number;
  /** Characters the log holds in all, each entry counted with `entryCost` more. */
  heldChars: number;
  /** What an entry costs beyond its text (its row's record), in characters. */
  entryCost: number;
}

export const printLogLimits: PrintLogLimits = {
  shownChars: 1_000,
  heldChars: 128 * 1024 * 1024,
  entryCost: 64,
};

export interface PrintLog {
  add(text: string, timestamp: Date): PrintEntry;
  clear(): void;
  /** The number of entries held. */
  size(): number;
  /** The entry at an index, 0 being the newest. */
  newest(index: number): PrintEntry;
  /** The entries held, oldest first. */
  entries(): Iterable<PrintEntry>;
  /** Whether the entry's whole text is held, so it can be copied. */
  holdsWhole(entry: PrintEntry): boolean;
}

/**
 * A copy of a short piece of a text that does not keep the text alive: the engine may answer a
 * slice as a view into the whole string.
 */
function detachedBeginning(text: string, chars: number): string {
  let end = Math.min(chars, text.length);
  // Never end between the two halves of a surrogate pair.
  const last = text.charCodeAt(end - 1);
  if (end < text.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
  return text.slice(0, end).split("").join("");
}

export function createPrintLog(limits: PrintLogLimits = printLogLimits): PrintLog {
  // Oldest first from `first` on; dropped entries are cut off in batches, not one shift each.
  let held: PrintEntry[] = [];
  let first = 0;
  let heldChars = 0;
  const cost = (entry: PrintEntry) => entry.text.length + limits.entryCost;

  return {
    add(text, timestamp) {
      const shown = text.length <= limits.shownChars ? text : detachedBeginning(text, limits.shownChars);
      const entry: PrintEntry = {
        text: text.length + limits.entryCost <= limits.heldChars ? text : shown,
        shown,
        length: text.length,
        timestamp,
      };
      held.push(entry);
      heldChars += cost(entry);
      while (heldChars > limits.heldChars && first < held.length - 1) heldChars -= cost(held[first++]!);
      if (first > 1024 && first * 2 > held.length) {
        held = held.slice(first);
        first = 0;
      }
      return entry;
    },
    clear() {
      held = [];
      first = 0;
      heldChars = 0;
    },
    size: () => held.length - first,
    newest: (index) => held[held.length - 1 - index]!,
    *entries() {
      for (let index = first; index < held.length; index++) yield held[index]!;
    },
    holdsWhole: (entry) => entry.text.length === entry.length,
  };
}
