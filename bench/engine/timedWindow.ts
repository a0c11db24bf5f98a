import { PerformanceObserver, performance } from "node:perf_hooks";

/**
 * Milliseconds of CPU time this process has used. The machines that run the benchmarks are
 * shared: wall time also measures how long the process waited for a core.
 */
export function cpuTime(): number {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1000;
}

export function gc(): void {
  (globalThis as { gc?: () => void }).gc?.();
}

/** One timed window: wall and CPU milliseconds, and the share of the wall time spent collecting garbage. */
export interface TimedWindow {
  wall: number;
  cpu: number;
  gcShare: number;
}

/** Collections of this process, from the runtime's "gc" performance entries. */
const pauses: { start: number; duration: number }[] = [];
let observer: PerformanceObserver | undefined;

/** Times `work` from a collected heap. */
export async function timeWindow(work: () => Promise<void>): Promise<TimedWindow> {
  if (observer === undefined) {
    observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) pauses.push({ start: entry.startTime, duration: entry.duration });
    });
    observer.observe({ entryTypes: ["gc"] });
  }
  gc();
  const cpuStart = cpuTime();
  const start = performance.now();
  await work();
  const end = performance.now();
  const cpu = cpuTime() - cpuStart;
  // The entries reach the observer a little after each collection.
  await new Promise((resolve) => setTimeout(resolve, 50));
  let collecting = 0;
  for (const pause of pauses) if (pause.start >= start && pause.start < end) collecting += pause.duration;
  pauses.length = 0;
  return { wall: end - start, cpu, gcShare: collecting / (end - start) };
}

/** Stops watching collections, so the process can end. */
export function stopTiming(): void {
  observer?.disconnect();
  observer = undefined;
}
