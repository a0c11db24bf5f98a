import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { InlineEditableLabel } from "../src/widgets/InlineEditableLabel";
import { key, mount } from "./mount";

let view: ReturnType<typeof mount> | undefined;
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  view?.dispose();
  vi.useRealTimers();
});

function setup() {
  const reports: string[] = [];
  view = mount(() => <InlineEditableLabel value="Graph 1" onChange={(v) => reports.push(v)} />);
  const startEditing = () => {
    view!.container.querySelector("span span")!.dispatchEvent(new MouseEvent("dblclick", { bubbles: true, cancelable: true }));
    const input = view!.container.querySelector("input")!;
    expect(input.value).toBe("Graph 1");
    return input;
  };
  return { reports, startEditing };
}

const label = () => (view!.container.querySelector("input") ? null : view!.container.textContent);

describe("InlineEditableLabel", () => {
  it.each([
    { name: "Enter once ready reports the typed text", ready: true, end: "Enter", reports: ["Renamed"] },
    { name: "Enter before the field is ready ends without reporting", ready: false, end: "Enter", reports: [] },
    { name: "Escape keeps the old value", ready: true, end: "Escape", reports: [] },
    { name: "blur of a ready field reports", ready: true, end: "blur", reports: ["Renamed"] },
  ])("$name", ({ ready, end, reports: expected }) => {
    const { reports, startEditing } = setup();
    const input = startEditing();
    if (ready) vi.advanceTimersByTime(0);
    input.value = "Renamed";
    if (end === "blur") input.dispatchEvent(new FocusEvent("blur"));
    else expect(key(input, "keydown", end).defaultPrevented).toBe(true);
    // Removing the field must not report a second time.
    input.dispatchEvent(new FocusEvent("blur"));
    expect(reports).toEqual(expected);
    expect(label()).toBe("Graph 1");
  });

  it("ignores a blur before the field is ready and keeps editing", () => {
    const { reports, startEditing } = setup();
    const input = startEditing();
    input.dispatchEvent(new FocusEvent("blur"));
    expect(view!.container.querySelector("input")).toBe(input);
    vi.advanceTimersByTime(0);
    expect(document.activeElement).toBe(input);
    expect(reports).toEqual([]);
  });

  it("keeps every key press inside the field", () => {
    const { startEditing } = setup();
    const input = startEditing();
    const seen: string[] = [];
    const listener = (e: Event) => seen.push((e as KeyboardEvent).key);
    window.addEventListener("keydown", listener);
    window.addEventListener("keyup", listener);
    try {
      key(input, "keydown", "z");
      key(input, "keyup", "z");
      key(input, "keydown", "Escape");
    } finally {
      window.removeEventListener("keydown", listener);
      window.removeEventListener("keyup", listener);
    }
    expect(seen).toEqual([]);
  });
});
