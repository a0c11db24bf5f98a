// The running application's process as the system sees it: found by its binary and its own
// data folder (other tests' apps may run on the same machine), and its anonymous memory.
import { readdirSync, readFileSync, readlinkSync } from "node:fs";
import { appBinary, type RunningApp } from "./app";
import { descendants } from "./process";

function readOrEmpty(file: string): string {
  try {
    return readFileSync(file, "latin1");
  } catch {
    return "";
  }
}

/** The pid of this app's host process. */
export function appPid(app: RunningApp): number {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let exe = "";
    try {
      exe = readlinkSync(`/proc/${entry}/exe`);
    } catch {
      continue;
    }
    if (exe !== appBinary) continue;
    if (readOrEmpty(`/proc/${entry}/environ`).split("\0").includes(`XDG_DATA_HOME=${app.folders.data}`)) return Number(entry);
  }
  throw new Error("the app's process is not running");
}

/** Anonymous resident memory of one process, in MiB (0 once it has gone). */
export function anonMiB(pid: number): number {
  const match = /^RssAnon:\s+(\d+) kB/m.exec(readOrEmpty(`/proc/${pid}/status`));
  return match ? Number(match[1]) / 1024 : 0;
}

/** Samples a process's anonymous memory while the work runs; answers the work's result and the peak. */
export async function peakAnonMiBDuring<T>(pid: number, work: () => Promise<T>): Promise<{ result: T; peak: number }> {
  let peak = anonMiB(pid);
  const timer = setInterval(() => (peak = Math.max(peak, anonMiB(pid))), 20);
  try {
    const result = await work();
    peak = Math.max(peak, anonMiB(pid));
    return { result, peak };
  } finally {
    clearInterval(timer);
  }
}

/**
 * The web process that holds the app's page: of the app's web processes (a spare one may be
 * started for later pages), the one with the most anonymous memory.
 */
export function pagePid(app: RunningApp): number {
  let best = 0;
  let bestMiB = -1;
  for (const pid of descendants(app.driverPid)) {
    let exe = "";
    try {
      exe = readlinkSync(`/proc/${pid}/exe`);
    } catch {
      continue;
    }
    const mib = anonMiB(pid);
    if (exe.endsWith("/WebKitWebProcess") && mib > bestMiB) [best, bestMiB] = [pid, mib];
  }
  if (best === 0) throw new Error("the app's web process is not running");
  return best;
}
