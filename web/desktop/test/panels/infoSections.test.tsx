import { afterEach, describe, expect, it, vi } from "vitest";
import { createSignal } from "solid-js";
import { CommentBox, Project, type Core } from "@kestrolune/engine";
import { SidePanel } from "../../src/editor/panels/SidePanel";
import { CommentBoxInfoSection, TINT_SAVE_DELAY_MS } from "../../src/editor/panels/InfoSections";
import { defaultSidebarState } from "../../src/editor/panels/storedValue";
import { mount, typeInto } from "../../../ui/test/mount";

let view: ReturnType<typeof mount> | undefined;
afterEach(() => {
  view?.dispose();
  view = undefined;
  vi.useRealTimers();
});

describe("comment box info", () => {
  it("sets the tint at once and requests one save after the last change", () => {
    vi.useFakeTimers();
    const graph = new Project({} as Core).createGraph();
    const box: CommentBox = graph.createCommentBox({ position: { x: 0, y: 0 }, size: { x: 10, y: 10 }, text: "<b>note</b>" });
    let saves = 0;
    const [state, setState] = createSignal(defaultSidebarState);
    view = mount(() => (
      <SidePanel name="Comment Box" side="right" initialOpen={["Comment Box Info"]} state={state} setState={setState}>
        <CommentBoxInfoSection box={box} requestSave={() => saves++} />
      </SidePanel>
    ));
    expect(view.container.querySelector<HTMLInputElement>("input[readonly]")!.value).toBe("<b>note</b>");
    const colour = view.container.querySelector<HTMLInputElement>('input[type="color"]')!;
    // The default tint "#FFF" is white, not the black a colour input makes of three digits.
    expect(colour.value).toBe("#ffffff");
    typeInto(colour, "#112233");
    vi.advanceTimersByTime(TINT_SAVE_DELAY_MS - 50);
    typeInto(colour, "#445566");
    expect(box.tint).toBe("#445566");
    vi.advanceTimersByTime(TINT_SAVE_DELAY_MS - 50);
    expect(saves).toBe(0);
    vi.advanceTimersByTime(50);
    expect(saves).toBe(1);
  });
});
