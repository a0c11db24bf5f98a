import { describe, expect, it } from "vitest";
import { resolveShortcut, type KeyPress, type ShortcutContext } from "../../../src/editor/shortcuts/resolveShortcut";

type Mods = "" | "ctrl" | "meta" | "shift" | "alt" | "ctrl+shift" | "meta+shift" | "shift+alt" | "alt+meta";

const press = (code: string, mods: Mods): KeyPress => ({
  code,
  ctrlKey: mods.includes("ctrl"),
  metaKey: mods.includes("meta"),
  shiftKey: mods.includes("shift"),
  altKey: mods.includes("alt"),
});

const base: ShortcutContext = {
  environment: "browser",
  target: "other",
  composing: false,
  menuOpen: false,
  graphShown: true,
  selectionEmpty: false,
};
const resolve = (code: string, mods: Mods, context: Partial<ShortcutContext> = {}) => {
  const resolved = resolveShortcut(press(code, mods), { ...base, ...context });
  return resolved && { ...resolved.action, ...(resolved.stop ? {} : { stop: false }) };
};

describe("shortcut resolver", () => {
  it.each<[string, Mods, Partial<ShortcutContext>, ReturnType<typeof resolve>]>([
    ["KeyC", "ctrl", {}, { type: "copy" }],
    ["KeyC", "meta", {}, { type: "copy" }],
    ["KeyC", "", {}, undefined],
    ["KeyC", "ctrl", { graphShown: false }, undefined],
    ["KeyV", "ctrl", { graphShown: false }, { type: "paste", stop: false }],
    ["KeyK", "ctrl+shift", {}, { type: "toggleMenu" }],
    ["KeyK", "ctrl", {}, undefined],
    ["KeyB", "meta", {}, { type: "toggleSidebar", side: "left" }],
    ["KeyE", "ctrl", {}, { type: "toggleSidebar", side: "right" }],
    ["ArrowUp", "", {}, { type: "move", dx: 0, dy: -25 }],
    ["ArrowDown", "shift", {}, { type: "move", dx: 0, dy: 150 }],
    ["ArrowDown", "", { selectionEmpty: true }, undefined],
    ["Backspace", "", {}, { type: "delete", withNodes: false }],
    ["Delete", "ctrl", {}, { type: "delete", withNodes: true }],
    ["Delete", "", { selectionEmpty: true }, undefined],
    ["BracketLeft", "shift+alt", {}, { type: "fold", fold: true, stop: false }],
    ["BracketRight", "alt+meta", {}, { type: "fold", fold: false, stop: false }],
    ["BracketLeft", "alt", {}, undefined],
    ["BracketLeft", "shift+alt", { graphShown: false }, undefined],
    ["KeyX", "ctrl", {}, undefined],
  ])("%s with [%s] in %j gives %j", (code, mods, context, expected) => {
    expect(resolve(code, mods, context)).toEqual(expected);
  });

  // The browser switches tabs with Meta or Ctrl+Shift; the desktop application with the bare
  // arrows, leaving Meta and Shift+Alt to move the selection.
  it.each<["browser" | "custom", Mods, ReturnType<typeof resolve>]>([
    ["browser", "", { type: "move", dx: 25, dy: 0 }],
    ["browser", "shift", { type: "move", dx: 150, dy: 0 }],
    ["browser", "meta", { type: "switchTab", direction: 1 }],
    ["browser", "ctrl+shift", { type: "switchTab", direction: 1 }],
    ["browser", "shift+alt", { type: "move", dx: 150, dy: 0 }],
    ["custom", "", { type: "switchTab", direction: 1 }],
    ["custom", "shift", { type: "switchTab", direction: 1 }],
    ["custom", "ctrl+shift", { type: "switchTab", direction: 1 }],
    ["custom", "meta", { type: "move", dx: 25, dy: 0 }],
    ["custom", "meta+shift", { type: "move", dx: 150, dy: 0 }],
    ["custom", "shift+alt", { type: "move", dx: 150, dy: 0 }],
  ])("ArrowRight in %s with [%s] gives %j", (environment, mods, expected) => {
    expect(resolve("ArrowRight", mods, { environment })).toEqual(expected);
    const left = resolve("ArrowLeft", mods, { environment });
    if (expected?.type === "move") expect(left).toEqual({ ...expected, dx: -expected.dx });
    else expect(left).toEqual({ type: "switchTab", direction: -1 });
  });

  it("switches tabs with an empty selection, but moves nothing", () => {
    expect(resolve("ArrowRight", "", { environment: "custom", selectionEmpty: true })).toEqual({ type: "switchTab", direction: 1 });
    expect(resolve("ArrowRight", "", { environment: "browser", selectionEmpty: true })).toBeUndefined();
  });

  // Where the key press comes from: form controls, dialogs and text composition keep every key;
  // the node menu's search field passes on only combinations with Ctrl or Meta.
  it.each<[ShortcutContext["target"], boolean, string, Mods, boolean]>([
    ["editable", false, "Backspace", "", false],
    ["editable", false, "KeyC", "ctrl", false],
    ["editable", false, "KeyV", "meta", false],
    ["editable", false, "ArrowDown", "", false],
    ["overlay", false, "Delete", "", false],
    ["overlay", false, "KeyC", "ctrl", false],
    ["menuSearch", false, "KeyC", "ctrl", true],
    ["menuSearch", false, "KeyK", "meta+shift", true],
    ["menuSearch", false, "Backspace", "", false],
    ["menuSearch", false, "ArrowDown", "", false],
    ["other", true, "Backspace", "", false],
    ["other", true, "KeyC", "ctrl", false],
    ["other", false, "Backspace", "", true],
  ])("from %s (composing: %s), %s with [%s] acts: %s", (target, composing, code, mods, acts) => {
    expect(resolve(code, mods, { target, composing }) !== undefined).toBe(acts);
  });

  // With the node menu open, the focus may have strayed (a click elsewhere): its keys still never
  // reach the graph, while Ctrl and Meta combinations act as from the menu's search field.
  it.each<[string, Mods, boolean]>([
    ["Backspace", "", false],
    ["Delete", "", false],
    ["ArrowDown", "shift", false],
    ["BracketLeft", "shift+alt", false],
    ["KeyC", "ctrl", true],
    ["KeyK", "meta+shift", true],
    ["Delete", "ctrl", true],
  ])("with the node menu open, from anywhere, %s with [%s] acts: %s", (code, mods, acts) => {
    for (const target of ["other", "menuSearch"] as const) {
      expect(resolve(code, mods, { target, menuOpen: true }) !== undefined).toBe(acts);
    }
  });
});
