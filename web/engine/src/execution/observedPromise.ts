import { reportUnawaitedFailure } from "./report";

/**
 * A promise that knows whether anyone took up its outcome. A node may start a chain and not
 * wait for it (a branch); if such a chain fails, the failure is reported on the console
 * instead of surfacing as an unhandled rejection. A caller that waits gets it as usual.
 */
class ObservedPromise<T> extends Promise<T> {
  observed = false;

  static override get [Symbol.species]() {
    return Promise;
  }

  override then<R1 = T, R2 = never>(
    onFulfilled?: ((value: T) => R1 | PromiseLike<R1>) | null,
    onRejected?: ((reason: unknown) => R2 | PromiseLike<R2>) | null,
  ): Promise<R1 | R2> {
    this.observed = true;
    return super.then(onFulfilled, onRejected);
  }
}

export function reportIfUnobserved<T>(source: Promise<T>): Promise<T> {
  let settle!: { resolve: (value: T) => void; reject: (error: unknown) => void };
  const observed = new ObservedPromise<T>((resolve, reject) => {
    settle = { resolve, reject };
  });
  // Marks the outcome handled without counting as an observer.
  void Promise.prototype.then.call(observed, undefined, () => undefined);
  source.then(settle.resolve, (error: unknown) => {
    settle.reject(error);
    // A caller that returns the promise from a callback takes it up a few microtasks later;
    // look once everything queued so far has run.
    setTimeout(() => {
      if (!observed.observed) reportUnawaitedFailure(error);
    }, 0);
  });
  return observed;
}
