/** Panels and sections are never shown narrower or shorter than this. */
export const MIN_PANEL_WIDTH = 250;
export const MIN_SECTION_HEIGHT = 250;

export type PanelSide = "left" | "right";

/** The width a panel is shown at for its stored width. */
export function shownWidth(stored: number): number {
  return Math.max(stored, MIN_PANEL_WIDTH);
}

/** The width during a drag: the left panel grows to the right, the right panel to the left. */
export function draggedWidth(side: PanelSide, startWidth: number, startX: number, x: number): number {
  const delta = x - startX;
  return side === "left" ? startWidth + delta : startWidth - delta;
}

/** The width stored when a drag ends: an open panel left too narrow snaps back to the minimum. */
export function releasedWidth(width: number, open: boolean): number {
  return open && width < MIN_PANEL_WIDTH ? MIN_PANEL_WIDTH : width;
}

/** A section's height during a drag of the bar below it. */
export function draggedHeight(startHeight: number, startY: number, y: number): number {
  return Math.max(MIN_SECTION_HEIGHT, startHeight + (y - startY));
}
