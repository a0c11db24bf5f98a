import type { ExecOutput } from "../io/pins";

/** A run as the queue sees it; both calls report a failure themselves and never throw. */
export interface ChainStarter {
  /** Runs the root's own run. */
  startRoot(value: unknown): void;
  /** Runs the node linked to the output. */
  startLinked(output: ExecOutput): void;
}

/** Pairs the queue holds before it first grows; it doubles when full. */
const INITIAL_PAIRS = 16;
/** An emptied ring larger than this many pairs starts small again. */
const KEEP_PAIRS = 4096;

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
  /**
   * A ring of starter, output pairs, `count` of them from `head` on. A ring rather than a list
   * that is emptied after each drain: it keeps its room, so queuing allocates nothing.
   */
  private ring: unknown[] = new Array<unknown>(2 * INITIAL_PAIRS).fill(undefined);
  private head = 0;
  private count = 0;
  private draining = false;
  private drainQueued = false;

  /** Queues the chain behind `output`; it runs once the caller of the current node's run has gone on. */
  push(starter: ChainStarter, output: ExecOutput): void {
    if (2 * this.count === this.ring.length) this.grow();
    const ring = this.ring;
    // The length is a power of two: the mask wraps the index.
    const at = (this.head + 2 * this.count) & (ring.length - 1);
    ring[at] = starter;
    ring[at + 1] = output;
    this.count++;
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
      if (this.count > 0) this.queueDrain();
    }
  }

  private drain(): void {
    while (this.count > 0) {
      const ring = this.ring;
      const at = this.head;
      const starter = ring[at] as ChainStarter;
      const output = ring[at + 1] as ExecOutput;
      // Let go of what has been taken, so the ring does not keep finished runs alive.
      ring[at] = ring[at + 1] = undefined;
      this.head = (at + 2) & (ring.length - 1);
      this.count--;
      starter.startLinked(output);
    }
    // A burst of waiting chains may have grown the ring far; do not keep that room for ever.
    if (this.ring.length > 2 * KEEP_PAIRS) {
      this.ring = new Array<unknown>(2 * INITIAL_PAIRS).fill(undefined);
      this.head = 0;
    }
  }

  /** Doubles the ring, its pairs in order from the start. */
  private grow(): void {
    const old = this.ring;
    const ring = new Array<unknown>(2 * old.length).fill(undefined);
    for (let taken = 0; taken < old.length; taken++) ring[taken] = old[(this.head + taken) & (old.length - 1)];
    this.ring = ring;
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
