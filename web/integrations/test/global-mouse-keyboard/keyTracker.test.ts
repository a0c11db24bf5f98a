import { describe, expect, it } from "vitest";
import { createKeyTracker, letterKeys, type LetterKeyEvent } from "../../src/global-mouse-keyboard/keyTracker";

function tracker() {
  const fired: [string, LetterKeyEvent][] = [];
  const t = createKeyTracker((letter, event) => fired.push([letter, event]));
  return { t, fired };
}

describe("key tracker", () => {
  it("lists the 26 letter keys in order", () => {
    expect(letterKeys).toHaveLength(26);
    expect(letterKeys[0]).toBe("KeyA");
    expect(letterKeys[25]).toBe("KeyZ");
  });

  it("holds a letter between press and release, firing once per press and auto-repeat", () => {
    const { t, fired } = tracker();
    t.keyDown({ key: "KeyA", appFocused: false });
    expect(t.isHeld("KeyA")).toBe(true);
    t.keyDown({ key: "KeyA", appFocused: false });
    t.keyDown({ key: "KeyA", appFocused: false });
    expect([...t.held]).toEqual(["KeyA"]);
    t.keyUp({ key: "KeyA", appFocused: false });
    expect(t.isHeld("KeyA")).toBe(false);
    expect(fired).toEqual([
      ["KeyA", "pressed"],
      ["KeyA", "pressed"],
      ["KeyA", "pressed"],
      ["KeyA", "released"],
    ]);
  });

  it("ignores presses while the app is focused, but a focused release still clears the key", () => {
    const { t, fired } = tracker();
    t.keyDown({ key: "KeyB", appFocused: true });
    expect(t.isHeld("KeyB")).toBe(false);
    t.keyDown({ key: "KeyB", appFocused: false });
    t.keyUp({ key: "KeyB", appFocused: true });
    expect(t.isHeld("KeyB")).toBe(false);
    expect(fired).toEqual([["KeyB", "pressed"]]);
  });

  it("tracks other named keys without firing, and leaves unnamed codes out of the set", () => {
    const { t, fired } = tracker();
    t.keyDown({ key: "ShiftLeft", appFocused: false });
    t.keyDown({ key: { Unknown: 92 }, appFocused: false });
    expect([...t.held]).toEqual(["ShiftLeft"]);
    t.keyUp({ key: "ShiftLeft", appFocused: false });
    t.keyUp({ key: { Unknown: 92 }, appFocused: false });
    expect(t.held.size).toBe(0);
    expect(fired).toEqual([]);
  });

  it("counts a key already down at start as up until its next press", () => {
    const { t, fired } = tracker();
    t.keyUp({ key: "KeyC", appFocused: false });
    expect(t.isHeld("KeyC")).toBe(false);
    expect(fired).toEqual([["KeyC", "released"]]);
  });
});
