/** Something with an end: `dispose` runs its listeners once, in the order they were added. */
export class Disposable {
  // Most objects never get a listener, so the set is made with the first.
  private listeners: Set<() => void> | undefined;
  disposed = false;

  get disposeListeners(): Set<() => void> {
    return (this.listeners ??= new Set());
  }

  dispose(): void {
    if (this.disposed) return;
    if (this.listeners !== undefined) for (const listener of this.listeners) listener();
    this.disposed = true;
  }

  addDisposeListener(fn: () => void): () => void {
    this.disposeListeners.add(fn);
    return () => this.disposeListeners.delete(fn);
  }
}
