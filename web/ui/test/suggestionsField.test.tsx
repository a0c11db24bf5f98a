import { afterEach, describe, expect, it, vi } from "vitest";
import { createSignal } from "solid-js";
import { SuggestionsTextField } from "../src/widgets/SuggestionsTextField";
import { visibleSuggestions } from "../src/widgets/suggestions";
import { mount, typeInto } from "./mount";

let view: ReturnType<typeof mount> | undefined;
afterEach(() => {
  view?.dispose();
  vi.useRealTimers();
});

describe("visibleSuggestions", () => {
  it.each([
    { text: "ab", typed: false, out: ["Alpha", "abc", "xyz"] },
    { text: "AB", typed: true, out: ["abc"] },
    { text: "a", typed: true, out: ["Alpha", "abc"] },
    { text: "", typed: true, out: ["Alpha", "abc", "xyz"] },
    { text: "q", typed: true, out: [] },
  ])("$text typed=$typed", ({ text, typed, out }) => {
    expect(visibleSuggestions(["Alpha", "abc", "xyz"], text, typed)).toEqual(out);
  });
});

function options() {
  return [...document.querySelectorAll('[role="option"]')].map((o) => o.textContent);
}

describe("SuggestionsTextField", () => {
  it("shows every suggestion until the user types, then those containing the text; a pick reports and closes", async () => {
    vi.useFakeTimers();
    let refetches = 0;
    const query = { data: ["abc", "Xab", "zzz"] as readonly string[] | undefined, refetch: () => refetches++ };
    const [text, setText] = createSignal("ab");
    const reports: string[] = [];
    view = mount(() => (
      <SuggestionsTextField
        value={text()}
        onChange={(t) => {
          reports.push(t);
          setText(t);
        }}
        suggestionsQuery={() => query}
      />
    ));
    const input = view.container.querySelector("input")!;
    input.focus();
    expect(options()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(options()).toEqual(["abc", "Xab", "zzz"]);
    // Opening asks once, and the first showing of the list asks again.
    expect(refetches).toBe(2);

    typeInto(input, "X");
    await vi.advanceTimersByTimeAsync(0);
    expect(options()).toEqual(["Xab"]);

    (document.querySelector('[role="option"]') as HTMLElement).click();
    await vi.advanceTimersByTimeAsync(0);
    expect(reports).toEqual(["X", "Xab"]);
    expect(options()).toEqual([]);
  });

  it("shows nothing without data, and the field keeps key presses", async () => {
    vi.useFakeTimers();
    const seen: string[] = [];
    const listener = (e: Event) => seen.push(e.type);
    window.addEventListener("keydown", listener);
    view = mount(() => (
      <SuggestionsTextField value="" onChange={() => {}} suggestionsQuery={() => ({ data: undefined, refetch: () => {} })} />
    ));
    const input = view.container.querySelector("input")!;
    input.focus();
    await vi.advanceTimersByTimeAsync(5);
    input.dispatchEvent(new KeyboardEvent("keydown", { key: "a", bubbles: true }));
    window.removeEventListener("keydown", listener);
    expect(options()).toEqual([]);
    expect(seen).toEqual([]);
  });
});
