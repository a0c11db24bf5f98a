import { describe, expect, it } from "vitest";
import { createComputed, createRoot, untrack } from "solid-js";
import { createStore, reconcile } from "solid-js/store";
import type { EditorState } from "../../../src/editor/editorState";
import { newGraphState } from "../../../src/editor/graphState";
import { MENU_MARGIN, MENU_OFFSET, MENU_SIZE, menuKeyOf, placeMenu } from "../../../src/editor/menu/menuPlacement";
import { createOpenMenu } from "../../../src/editor/menu/menuState";

const window800 = { x: 0, y: 0, width: 800, height: 600 };
const { width: W, height: H } = MENU_SIZE;

describe("node menu placement", () => {
  it.each([
    ["where it was asked for, when it fits", { x: 100, y: 80 }, window800, { x: 100 - MENU_OFFSET, y: 80 - MENU_OFFSET, height: H }],
    ["shifted up from the bottom edge", { x: 100, y: 590 }, window800, { x: 100 - MENU_OFFSET, y: 600 - MENU_MARGIN - H, height: H }],
    ["shifted left from the right edge", { x: 790, y: 80 }, window800, { x: 800 - MENU_MARGIN - W, y: 80 - MENU_OFFSET, height: H }],
    ["kept off the top-left corner", { x: 5, y: 5 }, window800, { x: MENU_MARGIN, y: MENU_MARGIN, height: H }],
    [
      "shorter than the window when the window is short",
      { x: 100, y: 300 },
      { x: 0, y: 0, width: 800, height: 300 },
      { x: 82, y: MENU_MARGIN, height: 300 - 2 * MENU_MARGIN },
    ],
    // Coordinates relative to an editor that starts 40 px down the window.
    [
      "in the editor's coordinates",
      { x: 100, y: 540 },
      { x: 0, y: -40, width: 800, height: 600 },
      { x: 82, y: 560 - MENU_MARGIN - H, height: H },
    ],
  ])("%s", (_name, point, area, expected) => {
    expect(placeMenu(point, area)).toEqual(expected);
  });

  it("stays where it was asked for without an area", () => {
    expect(placeMenu({ x: 5, y: 5000 }, undefined)).toEqual({ x: 5 - MENU_OFFSET, y: 5000 - MENU_OFFSET, height: H });
  });
});

describe("menu keys", () => {
  it.each([
    [{ key: "Tab", code: "Tab" }, "Tab"],
    // WebKitGTK's Shift+Tab.
    [{ key: "Unidentified", code: "Tab" }, "Tab"],
    [{ key: "Unidentified", code: "NumpadEnter" }, "Enter"],
    [{ key: "Unidentified", code: "ArrowDown" }, "ArrowDown"],
    [{ key: "a", code: "KeyQ" }, "a"],
  ])("%j stands for %s", (event, key) => {
    expect(menuKeyOf(event)).toBe(key);
  });
});

describe("the open menu", () => {
  it("is a new menu when the stored state moves it, though the store keeps its position object", () => {
    createRoot((dispose) => {
      const graph = newGraphState(1);
      const [state, setState] = createStore<EditorState<string>>({ status: "schemaMenuOpen", graph, position: { x: 10, y: 10 } });
      const seen: { x: number; y: number }[] = [];
      const menu = createOpenMenu(() => state);
      // As a keyed view sees it: only a new menu value counts, not a change inside the old one.
      createComputed(() => {
        const open = menu();
        untrack(() => seen.push({ ...open!.position }));
      });
      setState(reconcile({ status: "schemaMenuOpen", graph, position: { x: 300, y: 40 } }));
      setState(reconcile({ status: "schemaMenuOpen", graph, position: { x: 300, y: 40 } }));
      expect(seen).toEqual([
        { x: 10, y: 10 },
        { x: 300, y: 40 },
      ]);
      dispose();
    });
  });
});
