// The letter keys the page has seen go down and not yet come up. A release is reported for
// a letter whose key-up arrives as another character (Shift pressed meanwhile turns "a" into
// "A"), and for every letter still down when the window loses the keyboard.
export type LetterState = "pressed" | "released";

export interface LetterEvent {
  letter: string;
  state: LetterState;
}

export interface PressedLetters {
  has(letter: string): boolean;
  keyDown(key: string, code: string): LetterEvent[];
  keyUp(key: string, code: string): LetterEvent[];
  blur(): LetterEvent[];
}

/** "a" to "z" in order. */
export const letters: readonly string[] = Array.from({ length: 26 }, (_, i) => String.fromCharCode(97 + i));

/** The lower-case letter a key value stands for; upper case, digits and named keys stand for none. */
export function letterOfKey(key: string): string | undefined {
  return key.length === 1 && key >= "a" && key <= "z" ? key : undefined;
}

export function createPressedLetters(): PressedLetters {
  const pressed = new Set<string>();
  // The physical key that last pressed each letter, so a release can be matched by key
  // position when its character differs.
  const letterOfCode = new Map<string, string>();
  const release = (letter: string): LetterEvent[] => {
    pressed.delete(letter);
    return [{ letter, state: "released" }];
  };
  return {
    has: (letter) => pressed.has(letter),
    keyDown(key, code) {
      const letter = letterOfKey(key);
      if (letter === undefined) return [];
      pressed.add(letter);
      if (code !== "") letterOfCode.set(code, letter);
      return [{ letter, state: "pressed" }];
    },
    keyUp(key, code) {
      const letter = letterOfKey(key);
      if (letter !== undefined) {
        if (letterOfCode.get(code) === letter) letterOfCode.delete(code);
        return release(letter);
      }
      const pressedBy = letterOfCode.get(code);
      if (pressedBy === undefined || !pressed.has(pressedBy)) return [];
      letterOfCode.delete(code);
      return release(pressedBy);
    },
    blur() {
      const held = [...pressed];
      letterOfCode.clear();
      return held.flatMap(release);
    },
  };
}
