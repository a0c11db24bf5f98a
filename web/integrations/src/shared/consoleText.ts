// Texts from peers written to the page's console, cut to a bounded beginning: a peer may send
// frames of any size, and the console keeps what it is given.

export const consoleTextChars = 2_000;

/** The value as text (JSON for anything but a string), cut after `chars` characters with a note of the rest. */
export function consoleText(value: unknown, chars: number = consoleTextChars): string {
  let text: string;
  if (typeof value === "string") text = value;
  else if (value instanceof ArrayBuffer) text = `[${value.byteLength} bytes]`;
  else if (typeof Blob !== "undefined" && value instanceof Blob) text = `[${value.size} bytes]`;
  else {
    try {
      text = JSON.stringify(value) ?? String(value);
    } catch {
      text = String(value);
    }
  }
  return text.length <= chars ? text : `${text.slice(0, chars)}… (${(text.length - chars).toLocaleString("en")} more characters)`;
}
