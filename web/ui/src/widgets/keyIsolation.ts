/**
 * Stops a key or wheel event at the field. Used as a native listener on the element itself (on:),
 * so the event never reaches the window, where the editor's shortcuts and the canvas listen.
 */
export function stopAtField(event: Event): void {
  event.stopPropagation();
}
