// Looks at the X server itself (not through the web view): top-level windows with their
// titles and sizes, as xwininfo reports them.
import { execFileSync } from "node:child_process";

export interface XWindow {
  id: string;
  title: string;
  width: number;
  height: number;
}

export function topLevelWindows(): XWindow[] {
  const text = execFileSync("xwininfo", ["-root", "-children"], { encoding: "utf8" });
  const windows: XWindow[] = [];
  for (const line of text.split("\n")) {
    const m = /^\s+(0x[0-9a-f]+) "(.*)": \(.*\)\s+(\d+)x(\d+)[+-]/.exec(line);
    if (m) windows.push({ id: m[1], title: m[2], width: Number(m[3]), height: Number(m[4]) });
  }
  return windows;
}

/** The top-level windows that are on screen now (mapped and viewable), tooltips and menus included. */
export function viewableWindows(): XWindow[] {
  return topLevelWindows().filter((w) => {
    try {
      return /Map State: IsViewable/.test(execFileSync("xwininfo", ["-id", w.id], { encoding: "utf8" }));
    } catch {
      return false; // gone meanwhile
    }
  });
}
