export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Size {
  width: number;
  height: number;
}

/** Space kept between a hint and its element, and between a hint and the window's edges. */
export const hintGap = 4;

function clamp(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, high));
}

/**
 * Where a hint of `size` stands for an element at `anchor`, in window coordinates: centred below
 * the element, above it when there is no room below, and always wholly inside the window (a hint
 * larger than the window keeps its top-left corner inside).
 */
export function placeHint(anchor: Box, size: Size, window: Size): { x: number; y: number } {
  const x = clamp(anchor.x + (anchor.width - size.width) / 2, hintGap, window.width - hintGap - size.width);
  const below = anchor.y + anchor.height + hintGap;
  const above = anchor.y - hintGap - size.height;
  const fitsBelow = below + size.height <= window.height - hintGap;
  const y = fitsBelow || above < hintGap ? below : above;
  return {
    x: Math.max(hintGap, x),
    y: Math.max(hintGap, clamp(y, hintGap, window.height - hintGap - size.height)),
  };
}
