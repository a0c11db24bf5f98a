/** Beyond this many pins a run's values move from a list to a Map. */
const LIST_LIMIT = 16;
/** Pins the list has room for when nobody says how many the run will write. */
const FIRST_PAIRS = 4;

/**
 * The values one run's nodes wrote, by pin. Most runs write a handful of pins, and for those
 * a short list searched in order costs less than a Map that is grown and dropped on every run;
 * a run that writes more switches to a Map.
 */
export class RunData<K extends object = object> {
  /**
   * Pin, value, pin, value, ... in the first `used` places. Made with room for `pairs` pins at
   * once, and doubled when full: growing it pin by pin would copy it on the way.
   */
  private list: unknown[] | undefined = undefined;
  private used = 0;
  private map: Map<K, unknown> | undefined = undefined;

  /**
   * `pairs`: how many pins the run is expected to write, as earlier runs of the same kind did;
   * a run's data is made for every event, so room it never uses is memory taken for nothing.
   */
  constructor(private readonly pairs = FIRST_PAIRS) {}

  /** How many pins hold a value. */
  get size(): number {
    return this.map !== undefined ? this.map.size : this.used / 2;
  }

  get(pin: K): unknown {
    if (this.map !== undefined) return this.map.get(pin);
    const at = this.indexOf(pin);
    return at >= 0 ? this.list![at + 1] : undefined;
  }

  has(pin: K): boolean {
    if (this.map !== undefined) return this.map.has(pin);
    return this.indexOf(pin) >= 0;
  }

  set(pin: K, value: unknown): void {
    if (this.map !== undefined) {
      this.map.set(pin, value);
      return;
    }
    const at = this.indexOf(pin);
    if (at >= 0) {
      this.list![at + 1] = value;
      return;
    }
    // Holes past `used` are never read.
    let list = (this.list ??= new Array<unknown>(2 * Math.min(Math.max(this.pairs, 1), LIST_LIMIT)));
    const used = this.used;
    if (used === list.length && used < 2 * LIST_LIMIT) list = this.list = grown(list, Math.min(2 * used, 2 * LIST_LIMIT));
    if (used < list.length) {
      list[used] = pin;
      list[used + 1] = value;
      this.used = used + 2;
      return;
    }
    const map = new Map<K, unknown>();
    for (let index = 0; index < used; index += 2) map.set(list[index] as K, list[index + 1]);
    map.set(pin, value);
    this.map = map;
    this.list = undefined;
    this.used = 0;
  }

  delete(pin: K): void {
    if (this.map !== undefined) {
      this.map.delete(pin);
      return;
    }
    const at = this.indexOf(pin);
    if (at < 0) return;
    // The order of the pairs means nothing: the last one fills the gap.
    const list = this.list!;
    const last = this.used - 2;
    list[at] = list[last];
    list[at + 1] = list[last + 1];
    list[last] = list[last + 1] = undefined;
    this.used = last;
  }

  private indexOf(pin: K): number {
    const list = this.list;
    if (list === undefined) return -1;
    for (let at = 0; at < this.used; at += 2) if (list[at] === pin) return at;
    return -1;
  }
}

/** The list's entries in a new list of `length` places. */
function grown(list: unknown[], length: number): unknown[] {
  const longer = new Array<unknown>(length);
  for (let at = 0; at < list.length; at++) longer[at] = list[at];
  return longer;
}
