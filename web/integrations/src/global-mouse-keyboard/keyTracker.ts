// What the package makes of the plugin's key events: the set of keys held down as far as
// the page has seen, and "pressed"/"released" for the 26 letter keys. Keys pressed while
// the application has focus are the page's own; they neither enter the set nor fire nodes.
import type { Key, KeyDown, KeyUp } from "./plugin";

export type LetterKeyEvent = "pressed" | "released";

/** "KeyA" to "KeyZ", in alphabetical order. */
export const letterKeys: readonly string[] = Array.from({ length: 26 }, (_, i) => `Key${String.fromCharCode(65 + i)}`);

const letterSet = new Set(letterKeys);

// The set holds names only: an unnamed key arrives as a new object each time and could
// never be removed again.
function keyName(key: Key): string | undefined {
  return typeof key === "string" ? key : undefined;
}

export interface KeyTracker {
  readonly held: ReadonlySet<string>;
  isHeld(key: string): boolean;
  keyDown(event: KeyDown): void;
  keyUp(event: KeyUp): void;
}

/** onLetter is called for every press of a letter key (auto-repeats included) and for its release. */
export function createKeyTracker(onLetter: (letter: string, event: LetterKeyEvent) => void): KeyTracker {
  const held = new Set<string>();
  return {
    held,
    isHeld: (key) => held.has(key),
    keyDown({ key, appFocused }) {
      if (appFocused) return;
      const name = keyName(key);
      if (name === undefined) return;
      held.add(name);
      if (letterSet.has(name)) onLetter(name, "pressed");
    },
    keyUp({ key, appFocused }) {
      const name = keyName(key);
      if (name === undefined) return;
      held.delete(name);
      if (!appFocused && letterSet.has(name)) onLetter(name, "released");
    },
  };
}
