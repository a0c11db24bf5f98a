/** Beyond this many pins a run's values move from a list to a Map. */
const LIST_LIMIT = 16;

/**
 * The values one run's nodes wrote, by pin. Most runs write a handful of pins, and for those
 * a short list searched in order costs less than a Map that is grown and dropped on every run;
 * a run that writes more switches to a Map.
 */
export class RunData<K extends object = object> {
  /** Pin, value, pin, value, ... until the list is full. */
  private list: unknown[] | undefined = undefined;
  private map: Map<K, unknown> | undefined = undefined;

  get(pin: K): unknown {
    if (this.map !== undefined) return this.map.get(pin);
    const list = this.list;
    if (list !== undefined) {
      for (let at = 0; at < list.length; at += 2) if (list[at] === pin) return list[at + 1];
    }
    return undefined;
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
    const list = (this.list ??= []);
    if (list.length < 2 * LIST_LIMIT) {
      list.push(pin, value);
      return;
    }
    const map = new Map<K, unknown>();
    for (let index = 0; index < list.length; index += 2) map.set(list[index] as K, list[index + 1]);
    map.set(pin, value);
    this.map = map;
    this.list = undefined;
  }

  delete(pin: K): void {
    if (this.map !== undefined) {
      this.map.delete(pin);
      return;
    }
    const at = this.indexOf(pin);
    if (at >= 0) this.list!.splice(at, 2);
  }

  private indexOf(pin: K): number {
    const list = this.list;
    if (list === undefined) return -1;
    for (let at = 0; at < list.length; at += 2) if (list[at] === pin) return at;
    return -1;
  }
}
