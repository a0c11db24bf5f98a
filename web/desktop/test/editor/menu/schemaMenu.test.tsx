import { afterEach, describe, expect, it } from "vitest";
import { Core, Package, type Schema } from "@kestrolune/engine";
import { EditorContext, type EditorContextValue } from "../../../src/editor/context";
import { newGraphState } from "../../../src/editor/graphState";
import { SchemaMenu } from "../../../src/editor/menu/SchemaMenu";
import { mount, typeInto } from "../../../../ui/test/mount";

let view: ReturnType<typeof mount> | undefined;
afterEach(() => {
  view?.dispose();
  view = undefined;
});

function setup() {
  const core = new Core();
  const schema = (name: string) => ({ name, type: "pure" as const, createIO: () => undefined, run: () => undefined });
  core.registerPackage(() => new Package({ name: "Beta" }).createSchema(schema("Three")));
  core.registerPackage(() => new Package({ name: "Alpha" }).createSchema(schema("One")).createSchema(schema("Two")));
  const picked: string[] = [];
  let closed = 0;
  view = mount(() => (
    <EditorContext.Provider value={{ core } as EditorContextValue}>
      <SchemaMenu
        graph={newGraphState(0)}
        position={{ x: 100, y: 100 }}
        onClose={() => closed++}
        onCreateCommentBox={() => picked.push("comment box")}
        onSchemaClicked={(s: Schema, suggestion) => picked.push(`${s.name} ${JSON.stringify(suggestion)}`)}
      />
    </EditorContext.Provider>
  ));
  const container = view.container;
  const search = container.querySelector<HTMLInputElement>("input")!;
  const items = () => [...container.querySelectorAll<HTMLButtonElement>("[data-menu-item]")].map((item) => item.textContent);
  const header = (name: string) =>
    [...container.querySelectorAll<HTMLButtonElement>('[data-menu-item="package"]')].find((item) => item.textContent?.endsWith(name))!;
  const press = (key: string, init: KeyboardEventInit = {}) => {
    const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init });
    search.dispatchEvent(event);
    return event;
  };
  return { search, items, header, press, picked, closed: () => closed };
}

describe("node menu", () => {
  it("opens package groups by default while searching, and lets a header click override that until the default changes", () => {
    const { search, items, header } = setup();
    expect(document.activeElement).toBe(search);
    expect(items()).toEqual(["Add Comment Box", "▶Alpha", "▶Beta"]);
    header("Alpha").click();
    expect(items()).toEqual(["Add Comment Box", "▶Alpha", "One", "Two", "▶Beta"]);
    typeInto(search, "t");
    expect(items()).toEqual(["▶Alpha", "Two", "▶Beta", "Three"]);
    header("Beta").click();
    typeInto(search, "tw");
    expect(items()).toEqual(["▶Alpha", "Two"]);
    typeInto(search, "");
    expect(items()).toEqual(["Add Comment Box", "▶Alpha", "▶Beta"]);
  });

  it("moves its highlight with wrapping keys, activates with Enter and closes with Escape", () => {
    const { press, picked, closed, header } = setup();
    header("Alpha").click();
    press("ArrowUp");
    press("ArrowUp");
    press("Enter"); // "Two", second from the end
    press("Tab");
    press("Tab");
    press("Enter"); // wrapped to "Add Comment Box"
    // Shift+Tab as WebKitGTK reports it.
    press("Unidentified", { shiftKey: true, code: "Tab" });
    press("Enter"); // back to "Beta": a header toggles its group
    expect(picked).toEqual(["Two undefined", "comment box"]);
    const escape = press("Escape");
    expect(closed()).toBe(1);
    expect(escape.defaultPrevented).toBe(true);
  });

  it("keeps typing and its own keys from the window, but lets Ctrl and Meta combinations through", () => {
    const { press } = setup();
    const seen: string[] = [];
    const listener = (event: KeyboardEvent) => seen.push(`${event.ctrlKey ? "Ctrl+" : ""}${event.metaKey ? "Meta+" : ""}${event.key}`);
    window.addEventListener("keydown", listener);
    try {
      for (const key of ["a", "Backspace", "ArrowDown", "Enter", "Tab"]) press(key);
      press("c", { ctrlKey: true, code: "KeyC" } as KeyboardEventInit);
      press("v", { metaKey: true, code: "KeyV" } as KeyboardEventInit);
      press("f", { ctrlKey: true, code: "KeyF" } as KeyboardEventInit);
    } finally {
      window.removeEventListener("keydown", listener);
    }
    expect(seen).toEqual(["Ctrl+c", "Meta+v"]);
  });
});
