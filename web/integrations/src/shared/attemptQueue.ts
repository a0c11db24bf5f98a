// Connection attempts started in the background, a few at a time: a long stored list connects
// in turn instead of opening every socket at once while the editor is still coming up.

export interface AttemptQueue {
  /** Queues an attempt; it starts once fewer than the queue's limit are running. */
  add(attempt: () => Promise<void>): void;
}

/** `concurrency` attempts at most run at once; the first start waits for the next task, after start-up's own work. */
export function createAttemptQueue(concurrency: number): AttemptQueue {
  const waiting: (() => Promise<void>)[] = [];
  let next = 0;
  let running = 0;
  let scheduled = false;

  const pump = () => {
    scheduled = false;
    while (running < concurrency && next < waiting.length) {
      const attempt = waiting[next];
      waiting[next++] = noAttempt;
      running++;
      void attempt()
        .catch(() => undefined)
        .finally(() => {
          running--;
          pump();
        });
    }
    if (next === waiting.length) {
      waiting.length = 0;
      next = 0;
    }
  };

  return {
    add(attempt) {
      waiting.push(attempt);
      if (scheduled) return;
      scheduled = true;
      setTimeout(pump, 0);
    },
  };
}

const noAttempt = () => Promise.resolve();
