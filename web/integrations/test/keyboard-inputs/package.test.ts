import { describe, expect, it } from "vitest";
import { createKeyboardInputsPackage } from "../../src/keyboard-inputs";
import { createGraphHarness, pinsOf, settle } from "../support/graphHarness";

const key = (type: "keydown" | "keyup", key: string, code: string) => window.dispatchEvent(new KeyboardEvent(type, { key, code }));

describe("Keyboard Inputs", () => {
  it("registers the 26 event nodes first, then the 26 state nodes", () => {
    const h = createGraphHarness(createKeyboardInputsPackage);
    const names = [...h.pkg.schemas.keys()];
    expect(names).toHaveLength(52);
    expect([names[0], names[25], names[26], names[51]]).toEqual(["A Key", "Z Key", "A Key Pressed", "Z Key Pressed"]);
    expect(pinsOf(h.place("Q Key"))).toEqual({
      inputs: [],
      outputs: [
        ["pressed", "Pressed"],
        ["released", "Released"],
      ],
    });
    expect(pinsOf(h.place("Q Key Pressed"))).toEqual({ inputs: [], outputs: [["value", null]] });
  });

  it("runs a letter's event node from the window's keys, and its state node reads them", async () => {
    const h = createGraphHarness(createKeyboardInputsPackage);
    const a = h.place("A Key");
    h.onExec(a, "pressed");
    h.onExec(a, "released");
    h.onExec(h.place("B Key"), "pressed");
    const aPressed = h.place("A Key Pressed");
    const state = async () => (await h.run(aPressed)).output("value");

    key("keydown", "a", "KeyA");
    key("keydown", "a", "KeyA");
    expect(await state()).toBe(true);
    key("keydown", "Shift", "ShiftLeft");
    key("keyup", "A", "KeyA");
    expect(await state()).toBe(false);
    key("keyup", "Shift", "ShiftLeft");
    key("keydown", "a", "KeyA");
    window.dispatchEvent(new Event("blur"));
    expect(await state()).toBe(false);
    await settle();
    expect(h.fired.map((f) => f.output)).toEqual(["pressed", "pressed", "released", "pressed", "released"]);
  });

  it("hears keys that a text field stops from reaching the window", async () => {
    const h = createGraphHarness(createKeyboardInputsPackage);
    const d = h.place("D Key");
    h.onExec(d, "pressed");
    h.onExec(d, "released");
    const field = document.createElement("input");
    for (const type of ["keydown", "keyup"]) field.addEventListener(type, (event) => event.stopPropagation());
    document.body.append(field);
    const atField = (type: "keydown" | "keyup") => field.dispatchEvent(new KeyboardEvent(type, { key: "d", code: "KeyD", bubbles: true }));

    // Pressed outside the field, released inside it: the release still counts.
    key("keydown", "d", "KeyD");
    atField("keyup");
    expect(await h.run(h.place("D Key Pressed")).then((r) => r.output("value"))).toBe(false);
    atField("keydown");
    atField("keyup");
    await settle();
    field.remove();
    expect(h.fired.map((f) => f.output)).toEqual(["pressed", "released", "pressed", "released"]);
  });
});
