import type { KeyTarget } from "./resolveShortcut";

/** Marks a field whose key presses with Ctrl or Meta still reach the shortcuts (the node menu's search). */
export const MODIFIER_SHORTCUTS_ATTRIBUTE = "data-shortcuts";

const OPEN_DIALOG = 'dialog[open], [role="dialog"], [role="alertdialog"], [aria-modal="true"]';

/**
 * Classifies the element a key press was aimed at. Form controls of every kind (text fields,
 * checkboxes, colour inputs, selects) and editable text keep their keys; so does anything inside
 * an open dialog, whose controls are not the graph's business.
 */
export function keyTargetOf(target: EventTarget | null): KeyTarget {
  if (!(target instanceof Element)) return "other";
  if (target instanceof HTMLInputElement && target.getAttribute(MODIFIER_SHORTCUTS_ATTRIBUTE) === "modifiers") return "menuSearch";
  if (target.closest(OPEN_DIALOG)) return "dialog";
  if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return "editable";
  if (target instanceof HTMLElement && target.isContentEditable) return "editable";
  return "other";
}
