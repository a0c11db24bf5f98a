import { describe, expect, it } from "vitest";
import type { EditorState } from "../../src/editor/editorState";
import { newGraphState } from "../../src/editor/graphState";
import { pinIsActive, pinIsDimmed, pinMayHover, type PinRules } from "../../src/editor/pinFlags";

// Pins named "<side>:<type>"; an output may feed an input of the same type.
const rules: PinRules<string> = {
  isOutput: (pin) => pin.startsWith("out"),
  canConnect: (output, input) => output.split(":")[1] === input.split(":")[1],
};
const drag = (pin: string, sub: "awaitingDragConfirmation" | "draggingPin"): EditorState<string> => ({
  status: "pinDragMode",
  pin,
  state: { status: sub },
});
const assign: EditorState<string> = {
  status: "connectionAssignMode",
  pin: "out:int",
  state: { status: "schemaMenuOpen", position: { x: 0, y: 0 }, graph: newGraphState(0) },
};

describe("pin flags", () => {
  it.each<[string, EditorState<string>, string, boolean]>([
    ["nothing is dimmed when idle", { status: "idle" }, "in:string", false],
    ["nothing is dimmed before the pointer leaves the held pin", drag("out:int", "awaitingDragConfirmation"), "in:string", false],
    ["an incompatible input is dimmed", drag("out:int", "draggingPin"), "in:string", true],
    ["a compatible input is not", drag("out:int", "draggingPin"), "in:int", false],
    ["a pin on the held pin's side is dimmed", drag("out:int", "draggingPin"), "out:int#2", true],
    ["the held pin is not", drag("out:int", "draggingPin"), "out:int", false],
    ["an incompatible output is dimmed for a held input", drag("in:bool", "draggingPin"), "out:int", true],
    ["assign mode dims in any sub-state", assign, "in:string", true],
  ])("%s", (_name, state, pin, dimmed) => {
    expect(pinIsDimmed(state, pin, rules)).toBe(dimmed);
  });

  it("only a pin that can pair with the held pin may become the hovered pin during a drag", () => {
    const state = drag("out:int", "awaitingDragConfirmation");
    expect([pinMayHover(state, "in:int", rules), pinMayHover(state, "in:bool", rules), pinMayHover(state, "out:int#2", rules)]).toEqual([
      true,
      false,
      false,
    ]);
    expect(pinMayHover({ status: "idle" }, "in:bool", rules)).toBe(true);
  });

  it("the held pin and the hovered pin are active", () => {
    const state = drag("out:int", "draggingPin");
    expect([pinIsActive(state, null, "out:int"), pinIsActive(state, "in:int", "in:int"), pinIsActive(state, null, "in:int")]).toEqual([
      true,
      true,
      false,
    ]);
  });
});
