import type { Environment } from "../context";

/** The parts of a key press that decide a shortcut. Keys are matched by physical key code. */
export interface KeyPress {
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

/**
 * Where a key press comes from. "editable": a form control or editable text; "menuSearch": the
 * node menu's search field, which lets combinations with Ctrl or Meta through; "overlay": inside
 * an open dialog or menu; "other": anywhere else (the canvas, a button, the page).
 */
export type KeyTarget = "other" | "editable" | "menuSearch" | "overlay";

export interface ShortcutContext {
  environment: Environment;
  target: KeyTarget;
  /** An input method is composing text: its keys belong to it. */
  composing: boolean;
  /**
   * The node menu is open: keys belong to it wherever the focus is, as if typed in its search
   * field, so only combinations with Ctrl or Meta reach the shortcuts.
   */
  menuOpen: boolean;
  graphShown: boolean;
  selectionEmpty: boolean;
}

export type ShortcutAction =
  | { type: "copy" }
  | { type: "paste" }
  | { type: "toggleMenu" }
  | { type: "toggleSidebar"; side: "left" | "right" }
  | { type: "switchTab"; direction: 1 | -1 }
  | { type: "move"; dx: number; dy: number }
  | { type: "delete"; withNodes: boolean }
  | { type: "fold"; fold: boolean };

export interface Resolved {
  action: ShortcutAction;
  /** Whether the key press is stopped and its default prevented once the action is taken. */
  stop: boolean;
}

export const KEY_STEP = 25;
export const KEY_STEP_LARGE = 150;

/** Whether arrows left and right switch tabs rather than move the selection. */
export function arrowsSwitchTabs(press: KeyPress, environment: Environment): boolean {
  if (environment === "browser") return press.metaKey || (press.shiftKey && press.ctrlKey);
  return !(press.metaKey || (press.shiftKey && press.altKey));
}

function keyTargetAllows(press: KeyPress, context: ShortcutContext): boolean {
  if (context.composing) return false;
  if (context.menuOpen && !(press.ctrlKey || press.metaKey)) return false;
  switch (context.target) {
    case "other":
      return true;
    case "menuSearch":
      return press.ctrlKey || press.metaKey;
    default:
      return false;
  }
}

/** The shortcut a key press asks for, if any. */
export function resolveShortcut(press: KeyPress, context: ShortcutContext): Resolved | undefined {
  if (!keyTargetAllows(press, context)) return undefined;
  const mod = press.ctrlKey || press.metaKey;
  const step = press.shiftKey ? KEY_STEP_LARGE : KEY_STEP;
  const acted = (action: ShortcutAction, stop = true): Resolved => ({ action, stop });

  switch (press.code) {
    case "KeyC":
      return mod && context.graphShown ? acted({ type: "copy" }) : undefined;
    case "KeyV":
      // The paste acts once the clipboard is read, after the event has gone on its way.
      return mod ? acted({ type: "paste" }, false) : undefined;
    case "KeyK":
      // Whether it acts depends on the state and the pointer; the caller decides to stop it.
      return mod && press.shiftKey ? acted({ type: "toggleMenu" }) : undefined;
    case "KeyB":
      return mod ? acted({ type: "toggleSidebar", side: "left" }) : undefined;
    case "KeyE":
      return mod ? acted({ type: "toggleSidebar", side: "right" }) : undefined;
    case "ArrowLeft":
    case "ArrowRight": {
      const direction = press.code === "ArrowLeft" ? -1 : 1;
      if (arrowsSwitchTabs(press, context.environment)) return acted({ type: "switchTab", direction });
      return context.selectionEmpty ? undefined : acted({ type: "move", dx: direction * step, dy: 0 });
    }
    case "ArrowUp":
    case "ArrowDown": {
      const direction = press.code === "ArrowUp" ? -1 : 1;
      return context.selectionEmpty ? undefined : acted({ type: "move", dx: 0, dy: direction * step });
    }
    case "Backspace":
    case "Delete":
      return context.selectionEmpty ? undefined : acted({ type: "delete", withNodes: mod });
    case "BracketLeft":
    case "BracketRight":
      if (!press.altKey || !(press.shiftKey || press.metaKey) || !context.graphShown) return undefined;
      return acted({ type: "fold", fold: press.code === "BracketLeft" }, false);
    default:
      return undefined;
  }
}
