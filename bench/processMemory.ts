import { readFileSync, readdirSync } from "node:fs";

/** Resident and anonymous memory of a set of processes, in bytes. */
export interface ProcessMemory {
  rss: number;
  anonymous: number;
  processes: number;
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

function statusKb(pid: number, field: string): number {
  try {
    const line = readFileSync(`/proc/${pid}/status`, "utf8")
      .split("\n")
      .find((l) => l.startsWith(`${field}:`));
    return line ? Number(line.split(/\s+/)[1]) : 0;
  } catch {
    return 0;
  }
}

/** Every descendant of `root` (not `root` itself): the app a driver started and its web processes. */
export function descendantsMemory(root: number): ProcessMemory {
  const seen = new Set<number>();
  const queue = childrenOf(root);
  while (queue.length > 0) {
    const pid = queue.shift()!;
    if (seen.has(pid)) continue;
    seen.add(pid);
    queue.push(...childrenOf(pid));
  }
  let rss = 0;
  let anonymous = 0;
  for (const pid of seen) {
    rss += statusKb(pid, "VmRSS") * 1024;
    anonymous += statusKb(pid, "RssAnon") * 1024;
  }
  return { rss, anonymous, processes: seen.size };
}
