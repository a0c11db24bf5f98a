import type { ChildProcess } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";

/** Ends a child process: SIGTERM, then SIGKILL if it is still there after 3 s. */
export function stopProcess(child: ChildProcess): Promise<void> {
  return new Promise((done) => {
    if (child.exitCode !== null || child.signalCode !== null) return done();
    const timer = setTimeout(() => child.kill("SIGKILL"), 3000);
    child.once("exit", () => {
      clearTimeout(timer);
      done();
    });
    child.kill("SIGTERM");
  });
}

function childrenOf(pid: number): number[] {
  const children: number[] = [];
  let tasks: string[] = [];
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return children;
  }
  for (const task of tasks) {
    try {
      const text = readFileSync(`/proc/${pid}/task/${task}/children`, "utf8").trim();
      if (text) children.push(...text.split(/\s+/).map(Number));
    } catch {
      // The task ended while it was read.
    }
  }
  return children;
}

/** Every descendant of `root` (not `root` itself), such as the app a driver started and its web processes. */
export function descendants(root: number): number[] {
  const seen = new Set<number>();
  const queue = childrenOf(root);
  while (queue.length > 0) {
    const pid = queue.shift()!;
    if (seen.has(pid)) continue;
    seen.add(pid);
    queue.push(...childrenOf(pid));
  }
  return [...seen];
}

/** Whether a process still runs: a zombie has ended and only waits for its parent. */
export function running(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "latin1");
    return stat.slice(stat.lastIndexOf(")") + 2, stat.lastIndexOf(")") + 3) !== "Z";
  } catch {
    return false;
  }
}

function signal(pid: number, name: NodeJS.Signals): void {
  try {
    process.kill(pid, name);
  } catch {
    // Gone already.
  }
}

/**
 * Ends a child process and everything it started: SIGTERM to all of them at once, then SIGKILL
 * to those still running after 3 s. The descendants are found before anything is signalled, so
 * that the ones a dying parent leaves to init are ended too.
 */
export async function stopProcessTree(child: ChildProcess): Promise<void> {
  const launched = child.pid === undefined ? [] : descendants(child.pid);
  for (const pid of launched) signal(pid, "SIGTERM");
  const stopped = stopProcess(child);
  const deadline = Date.now() + 3000;
  while (launched.some(running) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  for (const pid of launched.filter(running)) signal(pid, "SIGKILL");
  await stopped;
}
