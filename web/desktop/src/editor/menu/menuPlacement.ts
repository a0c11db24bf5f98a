import type { XY } from "@kestrolune/engine";

/** The node menu's size in CSS pixels (20rem by 30rem at the page's 16 px). */
export const MENU_SIZE = { width: 320, height: 480 };
/** The menu's top-left sits this far above and left of where it was asked for. */
export const MENU_OFFSET = 18;
/** The least room kept between the menu and the window's edges. */
export const MENU_MARGIN = 4;

export interface Area {
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * Where the menu goes for a request at `point`: its top-left `MENU_OFFSET` above and left of the
 * point, shifted up or left as far as needed to stay inside `area` (the window, in the same
 * coordinates), and no taller than the area allows. Without an area it stays where it was asked for.
 */
export function placeMenu(point: XY, area: Area | undefined, size = MENU_SIZE): { x: number; y: number; height: number } {
  if (!area) return { x: point.x - MENU_OFFSET, y: point.y - MENU_OFFSET, height: size.height };
  const height = Math.max(0, Math.min(size.height, area.height - 2 * MENU_MARGIN));
  const within = (wanted: number, start: number, room: number, extent: number) =>
    Math.max(start + MENU_MARGIN, Math.min(wanted, start + room - MENU_MARGIN - extent));
  return {
    x: within(point.x - MENU_OFFSET, area.x, area.width, size.width),
    y: within(point.y - MENU_OFFSET, area.y, area.height, height),
    height,
  };
}

/**
 * The key a menu key press stands for. WebKitGTK reports some keys, Shift+Tab among them, as
 * "Unidentified"; their physical code names the key then.
 */
export function menuKeyOf(event: { key: string; code: string }): string {
  if (event.key !== "Unidentified") return event.key;
  return event.code === "NumpadEnter" ? "Enter" : event.code;
}
