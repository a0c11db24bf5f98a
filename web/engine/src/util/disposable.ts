/** Something with an end: `dispose` runs its listeners once, in the order they were added. */
export class Disposable {
  readonly disposeListeners = new Set<() => void>();
  disposed = false;

  dispose(): void {
    if (this.disposed) return;
    for (const listener of this.disposeListeners) listener();
    this.disposed = true;
  }

  addDisposeListener(fn: () => void): () => void {
    this.disposeListeners.add(fn);
    return () => this.disposeListeners.delete(fn);
  }
}
