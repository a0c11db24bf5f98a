import { describe, expect, it } from "vitest";
import { createPressedLetters, letterOfKey, type LetterEvent } from "../../src/keyboard-inputs/pressedLetters";

type Step = ["down" | "up", string, string] | ["blur"];

function play(steps: Step[]) {
  const letters = createPressedLetters();
  const events: string[] = [];
  const note = (list: LetterEvent[]) => events.push(...list.map((e) => `${e.letter} ${e.state}`));
  for (const step of steps) {
    if (step[0] === "blur") note(letters.blur());
    else note(step[0] === "down" ? letters.keyDown(step[1], step[2]) : letters.keyUp(step[1], step[2]));
  }
  return { events, held: "abcdefghijklmnopqrstuvwxyz".split("").filter((l) => letters.has(l)) };
}

describe("pressed letters", () => {
  it("admits exactly the lower-case letters a to z", () => {
    expect(["a", "m", "z"].map(letterOfKey)).toEqual(["a", "m", "z"]);
    expect(["A", "Z", "1", "é", "{", "`", "Shift", "alt", ""].map(letterOfKey)).toEqual(Array(9).fill(undefined));
  });

  // [case, steps, events, letters still held]
  const cases: [string, Step[], string[], string[]][] = [
    [
      "press and release",
      [
        ["down", "a", "KeyA"],
        ["up", "a", "KeyA"],
      ],
      ["a pressed", "a released"],
      [],
    ],
    [
      "auto-repeat presses again",
      [
        ["down", "a", "KeyA"],
        ["down", "a", "KeyA"],
        ["up", "a", "KeyA"],
      ],
      ["a pressed", "a pressed", "a released"],
      [],
    ],
    ["held between press and release", [["down", "q", "KeyQ"]], ["q pressed"], ["q"]],
    [
      "upper case and named keys are ignored",
      [
        ["down", "A", "KeyA"],
        ["down", "Shift", "ShiftLeft"],
        ["down", "1", "Digit1"],
      ],
      [],
      [],
    ],
    ["a letter release with nothing pressed still tells it", [["up", "c", "KeyC"]], ["c released"], []],
    // Shift pressed meanwhile: the release arrives as "A" from the key that pressed "a".
    [
      "a release turned upper case by Shift",
      [
        ["down", "a", "KeyA"],
        ["down", "Shift", "ShiftLeft"],
        ["up", "A", "KeyA"],
        ["up", "Shift", "ShiftLeft"],
      ],
      ["a pressed", "a released"],
      [],
    ],
    [
      "another key's upper-case release leaves the letter",
      [
        ["down", "a", "KeyA"],
        ["up", "B", "KeyB"],
      ],
      ["a pressed"],
      ["a"],
    ],
    [
      "a second upper-case release tells nothing more",
      [
        ["down", "a", "KeyA"],
        ["up", "A", "KeyA"],
        ["up", "A", "KeyA"],
      ],
      ["a pressed", "a released"],
      [],
    ],
    // Another layout: the key at the Q position types "a".
    [
      "matched by the key that pressed it",
      [
        ["down", "a", "KeyQ"],
        ["up", "A", "KeyQ"],
      ],
      ["a pressed", "a released"],
      [],
    ],
    [
      "blur releases every held letter",
      [["down", "a", "KeyA"], ["down", "b", "KeyB"], ["blur"], ["up", "A", "KeyA"]],
      ["a pressed", "b pressed", "a released", "b released"],
      [],
    ],
    ["blur with nothing held tells nothing", [["down", "a", "KeyA"], ["up", "a", "KeyA"], ["blur"]], ["a pressed", "a released"], []],
  ];
  it.each(cases)("%s", (_, steps, events, held) => {
    expect(play(steps)).toEqual({ events, held });
  });
});
