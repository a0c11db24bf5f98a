import { readFileSync } from "node:fs";
import { descendants } from "../e2e/lib/process";

/** Resident and anonymous memory of a set of processes, in bytes. */
export interface ProcessMemory {
  rss: number;
  anonymous: number;
  processes: number;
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
  const pids = descendants(root);
  let rss = 0;
  let anonymous = 0;
  for (const pid of pids) {
    rss += statusKb(pid, "VmRSS") * 1024;
    anonymous += statusKb(pid, "RssAnon") * 1024;
  }
  return { rss, anonymous, processes: pids.length };
}
