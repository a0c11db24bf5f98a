import type { KeyTarget } from "./resolveShortcut";

/** Marks a field whose key presses with Ctrl or Meta still reach the shortcuts (the node menu's search). */
export const MODIFIER_SHORTCUTS_ATTRIBUTE = "data-shortcuts";

/** Open dialogs, and open menus and option lists, which move their own highlight with the arrows. */
const OVERLAY =
  'dialog[open], [role="dialog"], [role="alertdialog"], [aria-modal="true"], [role="menu"], [role="menubar"], [role="listbox"]';
/** Buttons that stand for a select or open a menu: their arrows open and move through it. */
const POPUP_TRIGGER = '[role="combobox"], [aria-haspopup]:not([aria-haspopup="false"])';

/**
 * Classifies the element a key press was aimed at. Form controls of every kind (text fields,
 * checkboxes, colour inputs, selects) and editable text keep their keys; so does anything inside
 * an open dialog or menu, whose keys are not the graph's business.
 */
export function keyTargetOf(target: EventTarget | null): KeyTarget {
  if (!(target instanceof Element)) return "other";
  if (target instanceof HTMLInputElement && target.getAttribute(MODIFIER_SHORTCUTS_ATTRIBUTE) === "modifiers") return "menuSearch";
  if (target.closest(OVERLAY)) return "overlay";
  if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return "editable";
  if (target instanceof HTMLElement && target.isContentEditable) return "editable";
  if (target.matches(POPUP_TRIGGER)) return "editable";
  return "other";
}
