import { describe, expect, it } from "vitest";
import type { ExecOutput } from "../src/io/pins";
import { ChainQueue, type ChainStarter } from "../src/execution/chainQueue";

/**
 * Continuations stand in as numbered outputs. Each one, when run, queues the ones its
 * `children` names; the order the queue runs them in must be the order they were queued in.
 */
function runTree(queue: ChainQueue, rootChildren: number[], children: (id: number) => number[]): { ran: number[]; expected: number[] } {
  const ran: number[] = [];
  const asOutput = (id: number) => ({ id }) as unknown as ExecOutput;
  const starter: ChainStarter = {
    startRoot: () => {
      for (const id of rootChildren) queue.push(starter, asOutput(id));
    },
    startLinked: (output) => {
      const id = (output as unknown as { id: number }).id;
      ran.push(id);
      for (const child of children(id)) queue.push(starter, asOutput(child));
    },
  };
  queue.drive(starter, undefined);
  // The same tree walked with a plain list: first queued, first run.
  const expected: number[] = [];
  const pending = [...rootChildren];
  while (pending.length > 0) {
    const id = pending.shift()!;
    expected.push(id);
    pending.push(...children(id));
  }
  return { ran, expected };
}

describe("the queue of continued chains", () => {
  const range = (from: number, count: number) => Array.from({ length: count }, (_, at) => from + at);
  const cases: { name: string; roots: number[]; children: (id: number) => number[] }[] = [
    { name: "fewer than its first room", roots: range(0, 5), children: (id) => (id < 50 ? [id + 5] : []) },
    // Many queued at once, before anything has been taken.
    { name: "growing from the start", roots: range(0, 100), children: () => [] },
    // Each taken continuation queues two: the ring wraps and grows while its head is inside it.
    { name: "growing while wrapped", roots: range(0, 10), children: (id) => (id < 3000 ? [2 * id + 10, 2 * id + 11] : []) },
  ];
  it.each(cases)("runs them first in, first out: $name", ({ roots, children }) => {
    const { ran, expected } = runTree(new ChainQueue(), roots, children);
    expect(ran).toEqual(expected);
  });

  it("keeps its order after a large burst has been drained", () => {
    const queue = new ChainQueue();
    const first = runTree(queue, range(0, 20_000), () => []);
    expect(first.ran).toEqual(first.expected);
    const second = runTree(queue, range(0, 40), (id) => (id < 200 ? [id + 40] : []));
    expect(second.ran).toEqual(second.expected);
  });
});
