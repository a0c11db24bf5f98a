import type { ExecOutput } from "../io/pins";

/** A run as the queue sees it; both calls report a failure themselves and never throw. */
export interface ChainStarter {
  /** Runs the root's own run. */
  startRoot(value: unknown): void;
  /** Runs the node linked to the output. */
  startLinked(output: ExecOutput): void;
}

/** Past this many taken entries a drain drops them from the front of its list. */
const COMPACT_AFTER = 4096;

/**
 * The chains that "exec" nodes continue without waiting for them, in the order they were
 * started. A continuation may run only once the node before it has completed, that is after
 * the call that ran that node has returned to its caller. Queuing each hop as a microtask
 * gives that, but keeps every started run alive until the microtask queue gets to it: a burst
 * of events then holds all its runs at once. This queue is first in, first out like the
 * microtask queue, and is emptied synchronously by whoever starts a run from outside the
 * engine as soon as that run's root has returned; only continuations queued while nobody
 * empties it (a node that goes on after an await) are left to one microtask, which then
 * takes every continuation queued until it runs.
 */
export class ChainQueue {
  /** Starter, output, starter, output, ... from `head` on. */
  private items: unknown[] = [];
  private head = 0;
  private draining = false;
  private drainQueued = false;

  /** Queues the chain behind `output`; it runs once the caller of the current node's run has gone on. */
  push(starter: ChainStarter, output: ExecOutput): void {
    this.items.push(starter, output);
    if (!this.draining) this.queueDrain();
  }

  /**
   * Starts the run at its root, then runs every queued continuation, including those they
   * queue in turn, unless a drain is already under way further up the stack: that one runs
   * them. Without a run, only drains.
   */
  drive(run: ChainStarter | undefined, value: unknown): void {
    if (this.draining) {
      run?.startRoot(value);
      return;
    }
    this.draining = true;
    try {
      run?.startRoot(value);
      this.drain();
    } finally {
      this.draining = false;
      // Only a root that throws past its own catch leaves entries behind; they still run, a microtask later.
      if (this.head < this.items.length) this.queueDrain();
    }
  }

  private drain(): void {
    const items = this.items;
    while (this.head < items.length) {
      const at = this.head;
      const starter = items[at] as ChainStarter;
      const output = items[at + 1] as ExecOutput;
      // Let go of what has been taken, so a long drain does not keep finished runs alive.
      items[at] = items[at + 1] = undefined;
      this.head = at + 2;
      if (this.head >= COMPACT_AFTER) {
        items.splice(0, this.head);
        this.head = 0;
      }
      starter.startLinked(output);
    }
    items.length = 0;
    this.head = 0;
  }

  private queueDrain(): void {
    if (this.drainQueued) return;
    this.drainQueued = true;
    queueMicrotask(() => {
      this.drainQueued = false;
      this.drive(undefined, undefined);
    });
  }
}
