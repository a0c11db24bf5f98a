import { afterEach, describe, expect, it } from "vitest";
import { createSignal } from "solid-js";
import { TypeEditor } from "../src/widgets/type-editor/TypeEditor";
import { TypeCatalogProvider, type TypeCatalog } from "../src/widgets/type-editor/typeCatalog";
import type { ContainerKind, PrimitiveName } from "../src/widgets/type-editor/typeChips";
import { mount } from "./mount";

// A stand-in type family: just enough structure for the chips.
type Def = { name: string };
type T =
  | { k: "prim"; name: PrimitiveName }
  | { k: "cont"; c: ContainerKind; inner: T }
  | { k: "struct"; def: Def }
  | { k: "enum"; def: Def };

const prim = (name: PrimitiveName): T => ({ k: "prim", name });
const cont = (c: ContainerKind, inner: T): T => ({ k: "cont", c, inner });
const text = (t: T): string =>
  t.k === "prim" ? t.name : t.k === "cont" ? `${t.c}<${text(t.inner)}>` : `${t.k === "struct" ? "Struct" : "Enum"}(${t.def.name})`;

const catalog: TypeCatalog<T, Def, Def> = {
  algebra: {
    chipOf: (t) => (t.k === "cont" ? { kind: "container", container: t.c, inner: t.inner } : { kind: "leaf", label: text(t) }),
    primitive: prim,
    container: cont,
    struct: (def) => ({ k: "struct", def }),
    enum: (def) => ({ k: "enum", def }),
  },
  definitionName: (d) => d.name,
  customStructs: () => [{ name: "Struct 1" }],
  packages: () => [
    { name: "Twitch", structs: [{ name: "User" }], enums: [] },
    { name: "OBS", structs: [], enums: [{ name: "Alignment" }] },
  ],
};

let view: ReturnType<typeof mount> | undefined;
afterEach(() => view?.dispose());

function setup(start: T) {
  const [type, setType] = createSignal(start);
  const changes: string[] = [];
  view = mount(() => (
    <TypeCatalogProvider value={catalog}>
      <TypeEditor<T, Def, Def>
        type={type()}
        onChange={(t) => {
          changes.push(text(t));
          setType(t);
        }}
      />
    </TypeCatalogProvider>
  ));
  const chips = () => [...view!.container.querySelectorAll<HTMLElement>('[role="button"]')];
  const pickerEntries = () => [...document.querySelectorAll<HTMLElement>('[role="menuitem"]')];
  const pick = (label: string) => pickerEntries().find((e) => e.textContent === label)!.click();
  return { chips, pickerEntries, pick, changes };
}

const listOptionInt = cont("List", cont("Option", prim("Int")));

describe("TypeEditor", () => {
  it.each([
    { start: listOptionInt, chip: 1, pick: "Map", out: "List<Map<Int>>" },
    { start: listOptionInt, chip: 2, pick: "List", out: "List<Option<List<Int>>>" },
    { start: listOptionInt, chip: 1, pick: "Bool", out: "List<Bool>" },
    { start: listOptionInt, chip: 0, pick: "Option", out: "Option<Option<Int>>" },
    { start: cont("Map", prim("String")), chip: 0, pick: "Option", out: "Option<String>" },
    { start: cont("List", prim("Int")), chip: 1, pick: "User", out: "List<Struct(User)>" },
    { start: prim("Int"), chip: 0, pick: "Alignment", out: "Enum(Alignment)" },
  ])("$start.c chip $chip, pick $pick -> $out", ({ start, chip, pick, out }) => {
    const editor = setup(start);
    editor.chips()[chip]!.click();
    editor.pick(pick);
    expect(editor.changes).toEqual([out]);
    expect(editor.pickerEntries()).toEqual([]);
  });

  it("lists primitives, containers, custom and package structs, then package enums, in order", () => {
    const editor = setup(prim("Int"));
    editor.chips()[0]!.click();
    const picker = document.querySelector('[role="menu"]')!;
    const lines = [...picker.children].map((c) => c.textContent);
    expect(lines).toEqual([
      "Primitives", "String", "Int", "Float", "Bool",
      "Containers", "Option", "List", "Map",
      "Structs", "Custom", "Struct 1", "Twitch", "User",
      "Enums", "OBS", "Alignment",
    ]);
  });

  it("highlights the clicked chip while the picker is open, and Enter on a chip opens it", () => {
    const editor = setup(listOptionInt);
    const option = editor.chips()[1]!;
    option.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    expect(editor.pickerEntries().length).toBeGreaterThan(0);
    expect(option.className).toContain("bg-ring/20");
    expect(editor.chips()[0]!.className).not.toContain("bg-ring/20");
  });
});
