// The running application's own process, found by its binary and its XDG data folder (each
// started app has a folder of its own), for limits and memory measured on it.
import { readdirSync, readFileSync, readlinkSync } from "node:fs";
import { appBinary, type AppFolders, type RunningApp } from "./app";
import { running } from "./process";

export function appPid(app: RunningApp): number {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) !== appBinary) continue;
      const env = readFileSync(`/proc/${entry}/environ`, "latin1").split("\0");
      if (env.includes(`XDG_DATA_HOME=${app.folders.data}`)) return Number(entry);
    } catch {
      // The process ended or is not ours to read.
    }
  }
  throw new Error("the application's process was not found");
}

/** Resident and anonymous memory of the process in MiB, from /proc/PID/status. */
export function memoryMiB(pid: number): { rss: number; anon: number } {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kib = (field: string) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(status)?.[1] ?? NaN);
  return { rss: kib("VmRSS") / 1024, anon: kib("RssAnon") / 1024 };
}

/** The soft and hard limits of open files of the process. */
export function openFileLimits(pid: number): { soft: number; hard: number } {
  const line = readFileSync(`/proc/${pid}/limits`, "utf8")
    .split("\n")
    .find((l) => l.startsWith("Max open files"));
  const [soft, hard] = (line ?? "").split(/\s+/).slice(3, 5).map(Number);
  return { soft, hard };
}

/**
 * Every running process that uses this app's data folder: the driver that started it, the
 * app and its web processes (they inherit the driver's environment).
 */
export function processesOf(folders: AppFolders): number[] {
  const pids: number[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry) || !running(Number(entry))) continue;
    try {
      const env = readFileSync(`/proc/${entry}/environ`, "latin1").split("\0");
      if (env.includes(`XDG_DATA_HOME=${folders.data}`)) pids.push(Number(entry));
    } catch {
      // The process ended or is not ours to read.
    }
  }
  return pids;
}
