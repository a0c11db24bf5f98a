import { afterEach, describe, expect, it } from "vitest";
import type { JSX } from "solid-js";
import { SearchField } from "../src/widgets/SearchField";
import { SuggestionsTextField } from "../src/widgets/SuggestionsTextField";
import { key, mount } from "./mount";

let view: ReturnType<typeof mount> | undefined;
afterEach(() => view?.dispose());

// The editor's shortcuts listen on the window: typing in a field must never reach them.
describe("text fields keep their key presses", () => {
  it.each<{ name: string; view: () => JSX.Element }>([
    { name: "search field", view: () => <SearchField value="" onInput={() => {}} /> },
    { name: "text field with suggestions", view: () => <SuggestionsTextField value="" onChange={() => {}} /> },
  ])("$name", ({ view: render }) => {
    view = mount(render);
    const input = view.container.querySelector("input")!;
    const seen: string[] = [];
    const listener = (e: Event) => seen.push(e.type);
    window.addEventListener("keydown", listener);
    window.addEventListener("keyup", listener);
    try {
      key(input, "keydown", "c");
      key(input, "keyup", "c");
    } finally {
      window.removeEventListener("keydown", listener);
      window.removeEventListener("keyup", listener);
    }
    expect(seen).toEqual([]);
    if (input.placeholder) expect(input.placeholder).toBe("Search");
  });
});
