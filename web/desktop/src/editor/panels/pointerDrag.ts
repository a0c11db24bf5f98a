/**
 * Follows a left-button drag that starts at `event`: calls `move` with each pointer position and
 * `end` at the release. The press does not reach the canvas behind the panel.
 */
export function followDrag(event: PointerEvent, move: (x: number, y: number) => void, end: () => void): void {
  if (event.button !== 0) return;
  event.stopPropagation();
  event.preventDefault();
  const onMove = (e: PointerEvent) => move(e.clientX, e.clientY);
  const onUp = () => {
    window.removeEventListener("pointermove", onMove);
    window.removeEventListener("pointerup", onUp);
    end();
  };
  window.addEventListener("pointermove", onMove);
  window.addEventListener("pointerup", onUp);
}
