import { createSignal, getListener, type Accessor, type Setter } from "solid-js";

/**
 * A field that becomes a signal only when something first reads it inside a computation.
 * A loaded project has thousands of pins whose fields nobody watches, and a signal costs
 * many times a plain field; reads and writes behave the same either way.
 */
export class LazySignal<T> {
  private signal: [Accessor<T>, Setter<T>] | undefined;

  /** @param equals when given, a write of an equal value is no change and notifies nobody */
  constructor(
    private value: T,
    private readonly equals?: (a: T, b: T) => boolean,
  ) {}

  get(): T {
    if (this.signal !== undefined) return this.signal[0]();
    if (getListener() === null) return this.value;
    this.signal = createSignal(this.value, { equals: false });
    return this.signal[0]();
  }

  set(value: T): void {
    if (this.equals !== undefined && this.equals(this.value, value)) return;
    this.value = value;
    this.signal?.[1](() => value);
  }

  /** The value, never subscribing. */
  peek(): T {
    return this.value;
  }
}
