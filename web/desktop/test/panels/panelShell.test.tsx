import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createSignal } from "solid-js";
import { SidePanel } from "../../src/editor/panels/SidePanel";
import { PanelSection } from "../../src/editor/panels/PanelSection";
import { PrintOutputSection } from "../../src/editor/panels/PrintOutputSection";
import { highlightParts, visibleRows } from "../../src/editor/panels/printOutput";
import { createStoredSignal, defaultSidebarState, sidebarStateSchema } from "../../src/editor/panels/storedValue";
import { FOCUS_COLOUR } from "../../src/editor/nodeColours";
import { mount, typeInto } from "../../../ui/test/mount";

let view: ReturnType<typeof mount> | undefined;
beforeEach(() => localStorage.clear());
afterEach(() => {
  view?.dispose();
  view = undefined;
});

function pointer(target: EventTarget, type: string, x: number, y = 0) {
  target.dispatchEvent(new PointerEvent(type, { button: 0, clientX: x, clientY: y, bubbles: true }));
}

function mountPanel(children: () => ReturnType<typeof PanelSection>) {
  const [state, setState] = createStoredSignal("left-sidebar", defaultSidebarState, sidebarStateSchema);
  view = mount(() => (
    <SidePanel name="Project" side="left" initialOpen={["Graphs"]} state={state} setState={setState}>
      {children()}
    </SidePanel>
  ));
  return view.container.querySelector("aside")!;
}

describe("side panel", () => {
  it("shows a stored width of 100 at 250 and stores 250 when a drag ends at 180", () => {
    localStorage.setItem("left-sidebar", JSON.stringify({ width: 100, open: true }));
    const aside = mountPanel(() => <PanelSection title="Graphs" />);
    expect(aside.style.width).toBe("250px");
    const handle = aside.querySelector('[aria-orientation="vertical"]')!;
    expect(handle).not.toBeNull();
    pointer(handle, "pointerdown", 250);
    pointer(window, "pointermove", 550); // 100 + 300
    expect(aside.style.width).toBe("400px");
    pointer(window, "pointermove", 180);
    pointer(window, "pointerup", 180);
    expect(JSON.parse(localStorage.getItem("left-sidebar")!)).toEqual({ width: 250, open: true });
  });

  it("remembers open sections and section heights", () => {
    const aside = mountPanel(() => [<PanelSection title="Graphs">g</PanelSection>, <PanelSection title="Resources">r</PanelSection>]);
    const [graphs, resources] = aside.querySelectorAll("button");
    expect(graphs!.getAttribute("aria-expanded")).toBe("true");
    expect(resources!.getAttribute("aria-expanded")).toBe("false");
    resources!.click();
    graphs!.click();
    expect(JSON.parse(localStorage.getItem("sidebar-Project")!)).toEqual(["Resources"]);

    const bar = aside.querySelector('[aria-orientation="horizontal"]')!;
    pointer(bar, "pointerdown", 0, 500);
    expect(document.body.style.cursor).toBe("ns-resize");
    pointer(window, "pointermove", 0, 300);
    pointer(window, "pointerup", 0, 300);
    expect(document.body.style.cursor).toBe("auto");
    expect(localStorage.getItem("sidebar-section-Resources-height")).toBe("250");
  });
});

describe("print output", () => {
  it.each([
    ["a <b>x</b>", "", [["a <b>x</b>", false]]],
    [
      "Hello hello",
      "HEL",
      [
        ["Hel", true],
        ["lo ", false],
        ["hel", true],
        ["lo", false],
      ],
    ],
    ["a.b*c", ".*", [["a.b*c", false]]],
    [
      "cat dog",
      " dog  cat ",
      [
        ["cat", true],
        [" ", false],
        ["dog", true],
      ],
    ],
  ])("highlights %j for %j", (text, search, parts) => {
    expect(highlightParts(text, search).map((p) => [p.text, p.marked])).toEqual(parts);
  });

  it("windows rows around the scroll position", () => {
    expect(visibleRows(0, 100, 40, 100_000)).toEqual({ start: 0, end: 9 });
    expect(visibleRows(4000, 100, 40, 100_000)).toEqual({ start: 95, end: 109 });
    expect(visibleRows(0, 100, 40, 3)).toEqual({ start: 0, end: 3 });
  });

  it("shows printed markup as text, newest first, rendering only rows in view", async () => {
    localStorage.setItem("sidebar-Project", JSON.stringify(["Print Output"]));
    let print: (text: string) => void = () => {};
    let unsubscribed = false;
    const subscribe = (listener: (text: string) => void) => {
      print = listener;
      return () => (unsubscribed = true);
    };
    const [shown, setShown] = createSignal(true);
    const [state, setState] = createSignal(defaultSidebarState);
    view = mount(() => (
      <SidePanel name="Project" side="left" initialOpen={[]} state={state} setState={setState}>
        {shown() && <PrintOutputSection subscribe={subscribe} />}
      </SidePanel>
    ));
    for (let i = 0; i < 500; i++) print(`line ${i}`);
    print("<b>x</b>");
    await Promise.resolve();
    const rows = view.container.querySelectorAll("[data-print-entry]");
    expect(rows.length).toBeLessThan(30);
    expect(rows[0]!.textContent).toContain("<b>x</b>");
    expect(view.container.querySelector("b")).toBeNull();
    // The search is marked in the focus colour.
    typeInto(view.container.querySelector<HTMLInputElement>('input[placeholder="Search"]')!, "x");
    const mark = view.container.querySelector<HTMLElement>("[data-print-entry] mark")!;
    expect([mark.textContent, mark.style.background]).toEqual(["x", FOCUS_COLOUR]);
    setShown(false);
    expect(unsubscribed).toBe(true);
  });

  it("shows the beginning of a huge text, with its length and a button that copies the whole", async () => {
    localStorage.setItem("sidebar-Project", JSON.stringify(["Print Output"]));
    let print: (text: string) => void = () => {};
    const copied: string[] = [];
    Object.defineProperty(navigator, "clipboard", {
      configurable: true,
      value: { writeText: async (text: string) => void copied.push(text), readText: async () => "" },
    });
    const [state, setState] = createSignal(defaultSidebarState);
    view = mount(() => (
      <SidePanel name="Project" side="left" initialOpen={[]} state={state} setState={setState}>
        <PrintOutputSection subscribe={(listener) => ((print = listener), () => {})} />
      </SidePanel>
    ));
    const huge = "word ".repeat(2_000_000);
    print(huge);
    print("short");
    await Promise.resolve();
    const [shortRow, hugeRow] = view.container.querySelectorAll<HTMLElement>("[data-print-entry]");
    expect(shortRow!.querySelector("button")).toBeNull();
    expect(hugeRow!.querySelector(".truncate")!.textContent).toBe(huge.slice(0, 1_000));
    expect(hugeRow!.querySelector("[data-print-length]")!.textContent).toBe("1,000 of 10,000,000 characters");
    hugeRow!.querySelector<HTMLButtonElement>('button[title="Copy whole text"]')!.click();
    await Promise.resolve();
    expect(copied.map((t) => t.length)).toEqual([huge.length]);
  });
});
