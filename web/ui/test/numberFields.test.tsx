import { afterEach, describe, expect, it } from "vitest";
import { createSignal } from "solid-js";
import { DecimalField } from "../src/widgets/DecimalField";
import { IntegerField } from "../src/widgets/IntegerField";
import { commitDecimal, commitInteger, integerFromText, parseDecimal } from "../src/widgets/numberText";
import { commitInput, key, mount, typeInto } from "./mount";

let view: ReturnType<typeof mount> | undefined;
afterEach(() => view?.dispose());

const digits309 = "9".repeat(309);

describe("numeric commit rules", () => {
  it.each([
    { text: "", held: Number.NaN, out: { text: "0", number: 0, report: 0 } },
    { text: "42", held: 42, out: { text: "42", number: 42, report: 42 } },
    { text: digits309, held: integerFromText(digits309), out: { text: "7", number: 7, report: null } },
  ])("integer field leaving $text", ({ text, held, out }) => {
    expect(commitInteger(text, held, 7)).toEqual(out);
  });

  it.each([
    { text: "1000", held: 1000, out: { text: "1000", number: 1000, report: 1000 } },
    { text: "50000000", held: 50_000_000, out: { text: "1000", number: 1000, report: 1000 } },
  ])("integer field with the highest number 1000 leaving $text", ({ text, held, out }) => {
    expect(commitInteger(text, held, 7, 1000)).toEqual(out);
  });

  it.each([
    { text: "", out: { text: "0", number: 0, report: 0 } },
    { text: "2.50", out: { text: "2.5", number: 2.5, report: 2.5 } },
    { text: "-.5e1", out: { text: "-5", number: -5, report: -5 } },
    { text: "abc", out: { text: "1.5", number: 1.5, report: null } },
    { text: "1.5abc", out: { text: "1.5", number: 1.5, report: null } },
    { text: "1e999", out: { text: "1.5", number: 1.5, report: null } },
    { text: "-1e999", out: { text: "1.5", number: 1.5, report: null } },
    { text: "Infinity", out: { text: "1.5", number: 1.5, report: null } },
  ])("decimal field leaving $text", ({ text, out }) => {
    expect(commitDecimal(text, 1.5)).toEqual(out);
  });

  it("parses only finite decimals", () => {
    expect(parseDecimal(" 3.25 ")).toBe(3.25);
    expect(parseDecimal("1e308")).toBe(1e308);
    expect(parseDecimal("1e309")).toBeNull();
    expect(parseDecimal("0x10")).toBeNull();
    expect(parseDecimal(".")).toBeNull();
  });
});

function windowKeys() {
  const seen: string[] = [];
  const listener = (e: Event) => seen.push(e.type);
  for (const t of ["keydown", "keyup", "wheel"]) window.addEventListener(t, listener);
  return {
    seen,
    stop: () => ["keydown", "keyup", "wheel"].forEach((t) => window.removeEventListener(t, listener)),
  };
}

describe("IntegerField", () => {
  function setup(initialValue: number) {
    const reports: number[] = [];
    view = mount(() => <IntegerField initialValue={initialValue} onChange={(n) => reports.push(n)} />);
    const input = view.container.querySelector("input")!;
    const [inc, dec] = view.container.querySelectorAll("button");
    return { reports, input, inc: inc!, dec: dec! };
  }

  it("reports its start value when created; a start that is not a number is 0", () => {
    expect(setup(5).reports).toEqual([5]);
    view!.dispose();
    expect(setup(Number.NaN).reports).toEqual([0]);
  });

  it("refuses a sign or other non-digits as typed input", () => {
    const { input } = setup(3);
    typeInto(input, "-");
    expect(input.value).toBe("3");
    typeInto(input, "12");
    typeInto(input, "12a");
    expect(input.value).toBe("12");
  });

  it("keeps the selection over a refused keystroke, so the next digit replaces the selected text", () => {
    const { input } = setup(12);
    input.focus();
    input.setSelectionRange(0, 2);
    // The browser's own steps for a typed "-": beforeinput, the selection replaced, input.
    input.dispatchEvent(new InputEvent("beforeinput", { bubbles: true, cancelable: true, data: "-", inputType: "insertText" }));
    input.setRangeText("-", 0, 2, "end");
    input.dispatchEvent(new InputEvent("input", { bubbles: true, data: "-", inputType: "insertText" }));
    expect([input.value, input.selectionStart, input.selectionEnd]).toEqual(["12", 0, 2]);
  });

  it("reaches -1 with the decrement button and reports after the press", async () => {
    const { reports, dec } = setup(0);
    dec.click();
    expect(reports).toEqual([0]);
    await Promise.resolve();
    expect(reports).toEqual([0, -1]);
    expect(view!.container.querySelector("input")!.value).toBe("-1");
  });

  it("on blur turns empty text into 0 and restores the initial value after an overflowing run of digits", () => {
    const { reports, input } = setup(4);
    typeInto(input, "");
    input.dispatchEvent(new FocusEvent("blur"));
    expect(input.value).toBe("0");
    typeInto(input, digits309);
    input.dispatchEvent(new FocusEvent("blur"));
    expect(input.value).toBe("4");
    expect(reports).toEqual([4, 0]);
  });

  it("keeps key presses and a wheel over it while focused away from the window", () => {
    const { input } = setup(1);
    const win = windowKeys();
    try {
      key(input, "keydown", "a");
      key(input, "keyup", "a");
      input.focus();
      const wheel = new WheelEvent("wheel", { deltaY: -100, bubbles: true, cancelable: true });
      input.dispatchEvent(wheel);
      expect(wheel.defaultPrevented).toBe(true);
      expect(input.value).toBe("2");
      expect(win.seen).toEqual([]);
    } finally {
      win.stop();
    }
  });

  it("stops at its highest number when stepped past it", async () => {
    const reports: number[] = [];
    view = mount(() => <IntegerField initialValue={1000} max={1000} onChange={(n) => reports.push(n)} />);
    const input = view.container.querySelector("input")!;
    view.container.querySelector("button")!.click();
    await Promise.resolve();
    expect([input.value, reports]).toEqual(["1000", [1000, 1000]]);
  });

  it("follows the value property, rounded", () => {
    const [value, setValue] = createSignal<number | undefined>(undefined);
    view = mount(() => <IntegerField initialValue={0} value={value()} onChange={() => {}} />);
    const input = view.container.querySelector("input")!;
    setValue(2.6);
    expect(input.value).toBe("3");
  });
});

describe("DecimalField", () => {
  function setup(initialValue: number) {
    const reports: number[] = [];
    view = mount(() => <DecimalField initialValue={initialValue} onChange={(n) => reports.push(n)} />);
    return { reports, input: view.container.querySelector("input")! };
  }

  it("reports its start value, then committed numbers", () => {
    const { reports, input } = setup(1.5);
    commitInput(input, "2.25");
    expect(reports).toEqual([1.5, 2.25]);
  });

  it.each(["1e999", "abc"])("refuses %s: nothing reported, the initial value is back after blur", (text) => {
    const { reports, input } = setup(1.5);
    commitInput(input, text);
    input.dispatchEvent(new FocusEvent("blur"));
    expect(input.value).toBe("1.5");
    expect(reports).toEqual([1.5]);
  });

  it("reports 0 when left empty", () => {
    const { reports, input } = setup(1.5);
    typeInto(input, "");
    input.dispatchEvent(new FocusEvent("blur"));
    expect(input.value).toBe("0");
    expect(reports).toEqual([1.5, 0]);
  });

  it("keeps key presses away from the window", () => {
    const { input } = setup(0);
    const win = windowKeys();
    try {
      key(input, "keydown", "Delete");
      key(input, "keyup", "Delete");
      expect(win.seen).toEqual([]);
    } finally {
      win.stop();
    }
  });
});
