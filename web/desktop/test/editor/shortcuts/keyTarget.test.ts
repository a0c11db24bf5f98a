import { afterEach, describe, expect, it } from "vitest";
import { keyTargetOf } from "../../../src/editor/shortcuts/keyTarget";

afterEach(() => document.body.replaceChildren());

function place(html: string): Element {
  const holder = document.createElement("div");
  holder.innerHTML = html;
  document.body.append(holder);
  return holder.querySelector("[data-target]")!;
}

describe("key target", () => {
  it.each<[string, string]>([
    ['<input data-target type="text">', "editable"],
    ['<input data-target type="checkbox">', "editable"],
    ['<input data-target type="color">', "editable"],
    ["<select data-target><option>a</option></select>", "editable"],
    ["<textarea data-target></textarea>", "editable"],
    ['<div data-target contenteditable="true">x</div>', "editable"],
    ['<input data-target data-shortcuts="modifiers">', "menuSearch"],
    ['<div role="dialog"><button data-target>Save</button></div>', "overlay"],
    ["<dialog open><div><span data-target>x</span></div></dialog>", "overlay"],
    // An open context menu or select list moves its own highlight with the arrows.
    ['<div role="menu"><div role="menuitem" data-target>Delete</div></div>', "overlay"],
    ['<ul role="listbox"><li role="option" data-target>Int</li></ul>', "overlay"],
    ['<button data-target aria-haspopup="listbox">Int</button>', "editable"],
    ['<button data-target aria-haspopup="false">Plain</button>', "other"],
    ["<button data-target>Add</button>", "other"],
    ['<div data-testid="graph-canvas"><div data-target></div></div>', "other"],
  ])("%s is %s", (html, expected) => {
    expect(keyTargetOf(place(html))).toBe(expected);
  });

  it("treats the window and document as other", () => {
    expect(keyTargetOf(window)).toBe("other");
    expect(keyTargetOf(document)).toBe("other");
    expect(keyTargetOf(null)).toBe("other");
  });
});
