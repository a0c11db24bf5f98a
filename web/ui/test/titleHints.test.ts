import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createTitleHints, hintDelayMs, type TitleHints } from "../src/hints/titleHints";

let hints: TitleHints;
beforeEach(() => {
  vi.useFakeTimers();
  document.body.innerHTML = `<button title="Add resource"><span>+</span></button><button title="Delete">x</button><p>plain</p>`;
  hints = createTitleHints(document);
});
afterEach(() => {
  hints.destroy();
  vi.useRealTimers();
  document.body.innerHTML = "";
});

const element = (selector: string) => document.querySelector(selector)!;
const shown = () => document.querySelector("[role=tooltip]")?.textContent ?? null;
const over = (target: Element, from: Element | null = null) =>
  target.dispatchEvent(new PointerEvent("pointerover", { bubbles: true, relatedTarget: from }));
const out = (target: Element, to: Element | null) =>
  target.dispatchEvent(new PointerEvent("pointerout", { bubbles: true, relatedTarget: to }));
const rest = () => vi.advanceTimersByTime(hintDelayMs);

describe("title hints", () => {
  it("show after the pointer rests on a titled element, also over its children, and go when it leaves", () => {
    over(element("span"));
    vi.advanceTimersByTime(hintDelayMs - 1);
    expect(shown()).toBeNull();
    vi.advanceTimersByTime(1);
    expect(shown()).toBe("Add resource");
    out(element("span"), element("button"));
    over(element("button"), element("span"));
    expect(shown()).toBe("Add resource");
    out(element("button"), element("p"));
    over(element("p"), element("button"));
    expect(shown()).toBeNull();
    rest();
    expect(shown()).toBeNull();
  });

  it("go when their element is pressed, and stay away until the pointer has left it", () => {
    over(element("span"));
    rest();
    element("span").dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
    expect(shown()).toBeNull();
    rest();
    expect(shown()).toBeNull();
    out(element("button"), element("p"));
    over(element("p"));
    over(element("span"), element("p"));
    rest();
    expect(shown()).toBe("Add resource");
  });

  it("go with their element and follow its title", async () => {
    const del = element('[title="Delete"]');
    over(del);
    rest();
    expect(shown()).toBe("Delete");
    del.setAttribute("title", "Delete item");
    await Promise.resolve();
    expect(shown()).toBe("Delete item");
    del.remove();
    await Promise.resolve();
    expect(shown()).toBeNull();
  });

  it.each(["keydown", "wheel", "scroll"])("go on %s", (type) => {
    over(element("span"));
    rest();
    document.dispatchEvent(new Event(type));
    expect(shown()).toBeNull();
  });

  it("stop with destroy", () => {
    over(element("span"));
    hints.destroy();
    rest();
    expect(shown()).toBeNull();
    over(element('[title="Delete"]'));
    rest();
    expect(shown()).toBeNull();
  });
});
