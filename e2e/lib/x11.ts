// Looks at the X server itself (not through the web view): top-level windows with their
// titles and sizes, as xwininfo reports them; what a window manager would send them; and the
// keyboard focus moving to another window and back.
import { execFileSync, spawn } from "node:child_process";
import { join } from "node:path";
import { buildDir } from "./app";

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

/** Whether a window is mapped and every ancestor too, so that it shows on the screen. */
export function viewable(windowId: string): boolean {
  try {
    return /Map State: IsViewable/.test(execFileSync("xwininfo", ["-id", windowId], { encoding: "utf8" }));
  } catch {
    return false; // gone meanwhile
  }
}

/** The top-level windows that are on screen now (mapped and viewable), tooltips and menus included. */
export function viewableWindows(): XWindow[] {
  return topLevelWindows().filter((w) => viewable(w.id));
}

/** Asks a window to close as a window manager does (WM_DELETE_WINDOW); this display runs none. */
export function requestClose(windowId: string): void {
  execFileSync(join(buildDir, "native/shell/kestrolune_x11_close_request"), [windowId]);
}

/** A window's pixels as the X server holds them: 0xRRGGBB per pixel, row by row. */
export interface WindowImage {
  width: number;
  height: number;
  rgb(x: number, y: number): number;
}

/** Reads a window's contents with xwd (a ZPixmap of 24 or 32 bits per pixel). */
export function windowImage(windowId: string): WindowImage {
  const xwd = execFileSync("xwd", ["-id", windowId, "-silent"], { maxBuffer: 64 * 1024 * 1024 });
  const field = (index: number) => xwd.readUInt32BE(index * 4);
  const [headerSize, width, height, byteOrder, bitsPerPixel, bytesPerLine] = [0, 4, 5, 7, 11, 12].map(field);
  const [redMask, greenMask, blueMask, colours] = [field(14), field(15), field(16), field(19)];
  if (bitsPerPixel !== 32 && bitsPerPixel !== 24) throw new Error(`xwd wrote ${bitsPerPixel} bits per pixel`);
  const bytes = bitsPerPixel / 8;
  const pixels = headerSize + colours * 12;
  const channel = (pixel: number, mask: number) => {
    const shift = trailingZeros(mask);
    return Math.round((((pixel & mask) >>> shift) * 255) / (mask >>> shift));
  };
  return {
    width,
    height,
    rgb(x, y) {
      const at = pixels + y * bytesPerLine + x * bytes;
      const pixel = byteOrder === 0 ? xwd.readUIntLE(at, bytes) : xwd.readUIntBE(at, bytes);
      return (channel(pixel, redMask) << 16) | (channel(pixel, greenMask) << 8) | channel(pixel, blueMask);
    },
  };
}

function trailingZeros(mask: number): number {
  return 31 - Math.clz32(mask & -mask);
}

/** The keyboard focus taken from a window by another one; `giveBack` returns it. */
export interface FocusAway {
  giveBack(): Promise<void>;
}

/**
 * Takes the keyboard focus from a window as switching to another application does: a window of
 * the tool's own is mapped and focused. Resolves once the focus has moved.
 */
export async function takeFocusAway(windowId: string): Promise<FocusAway> {
  const tool = spawn(join(buildDir, "native/shell/kestrolune_x11_focus_away"), [windowId], { stdio: ["pipe", "pipe", "inherit"] });
  const exited = new Promise<number | null>((done) => tool.once("exit", (code) => done(code)));
  const away = await Promise.race([new Promise<boolean>((done) => tool.stdout!.once("data", () => done(true))), exited.then(() => false)]);
  if (!away) throw new Error("the focus tool ended before it took the focus");
  return {
    async giveBack() {
      tool.stdin!.end();
      const code = await exited;
      if (code !== 0) throw new Error(`the focus tool ended with ${code}`);
    },
  };
}
