/**
 * The most pins, or groups of pins, a node builds from one count: entries, keys, inputs grown by
 * links, placeholders, capture groups. Far above any node made by hand, it keeps a count read
 * from a file, the autosave or the clipboard from building pins without end.
 */
export const maxPinCount = 1000;

/** Why a node read without leave to change it was refused: its data asks for more pins than a node may have. */
export class PinCountError extends Error {
  constructor(nodeName: string) {
    super(`The node "${nodeName}" asks for more than ${maxPinCount} pins or entries, the most a node may have`);
    this.name = "PinCountError";
  }
}
