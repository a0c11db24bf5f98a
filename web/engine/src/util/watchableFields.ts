import { createSignal, getListener, type Accessor, type Setter } from "solid-js";

/**
 * Base of model objects whose fields are plain values that become signals on their first
 * reactive read. A loaded project has thousands of pins and nodes whose fields nobody watches,
 * and a signal (or even an object per field) costs many times a plain field; reads and writes
 * behave the same either way.
 */
export abstract class WatchableFields {
  private fieldSignals: Map<string, [Accessor<unknown>, Setter<unknown>]> | undefined;

  /** A field's value; a reactive reader subscribes to the field. */
  protected watched<T>(field: string, value: T): T {
    if (getListener() === null) return value;
    const signals = (this.fieldSignals ??= new Map());
    let signal = signals.get(field);
    if (signal === undefined) {
      signal = createSignal<unknown>(value, { equals: false });
      signals.set(field, signal);
    }
    return signal[0]() as T;
  }

  /** Tells the field's reactive readers, if any, of its new value. */
  protected changed(field: string, value: unknown): void {
    this.fieldSignals?.get(field)?.[1](() => value);
  }
}
