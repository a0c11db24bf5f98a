import { afterEach, describe, expect, it } from "vitest";
import { createSignal } from "solid-js";
import { TypeEditor } from "../src/widgets/type-editor/TypeEditor";
import { TypeCatalogProvider, type TypeCatalog } from "../src/widgets/type-editor/typeCatalog";
import { defineEnum, defineStruct, types, type BaseType } from "@kestrolune/engine";
import { mount } from "./mount";

const custom = defineStruct("Struct 1", (b) => ({ a: b.field("A", types.int) }));
const user = defineStruct("User", (b) => ({ id: b.field("Id", types.string) }));
const alignment = defineEnum("Alignment", (b) => [b.variant("Left"), b.variant("Right")]);

const catalog: TypeCatalog = {
  customStructs: () => [custom],
  packages: () => [
    { name: "Twitch", structs: [user], enums: [] },
    { name: "OBS", structs: [], enums: [alignment] },
  ],
};

let view: ReturnType<typeof mount> | undefined;
afterEach(() => view?.dispose());

function setup(start: BaseType) {
  const [type, setType] = createSignal(start);
  const changes: string[] = [];
  view = mount(() => (
    <TypeCatalogProvider value={catalog}>
      <TypeEditor
        type={type()}
        onChange={(t) => {
          changes.push(t.toString());
          setType(t);
        }}
      />
    </TypeCatalogProvider>
  ));
  const chips = () => [...view!.container.querySelectorAll<HTMLElement>('[role="button"]')];
  const pickerEntries = () => [...document.querySelectorAll<HTMLElement>('[role="menuitem"]')];
  const pick = (label: string) =>
    pickerEntries()
      .find((e) => e.textContent === label)!
      .click();
  return { chips, pickerEntries, pick, changes };
}

const listOptionInt = types.list(types.option(types.int));

describe("TypeEditor", () => {
  it.each([
    { start: listOptionInt, chip: 1, pick: "Map", out: "List<Map<Int>>" },
    { start: listOptionInt, chip: 2, pick: "List", out: "List<Option<List<Int>>>" },
    { start: listOptionInt, chip: 1, pick: "Bool", out: "List<Bool>" },
    { start: listOptionInt, chip: 0, pick: "Option", out: "Option<Option<Int>>" },
    { start: types.map(types.string), chip: 0, pick: "Option", out: "Option<String>" },
    { start: types.list(types.int), chip: 1, pick: "User", out: "List<Struct(User)>" },
    { start: types.int, chip: 0, pick: "Alignment", out: "Enum(Alignment)" },
  ])("chip $chip of the type, pick $pick -> $out", ({ start, chip, pick, out }) => {
    const editor = setup(start);
    editor.chips()[chip]!.click();
    editor.pick(pick);
    expect(editor.changes).toEqual([out]);
    expect(editor.pickerEntries()).toEqual([]);
  });

  it("lists primitives, containers, custom and package structs, then package enums, in order", () => {
    const editor = setup(types.int);
    editor.chips()[0]!.click();
    const picker = document.querySelector('[role="menu"]')!;
    const lines = [...picker.children].map((c) => c.textContent);
    expect(lines).toEqual([
      "Primitives",
      "String",
      "Int",
      "Float",
      "Bool",
      "Containers",
      "Option",
      "List",
      "Map",
      "Structs",
      "Custom",
      "Struct 1",
      "Twitch",
      "User",
      "Enums",
      "OBS",
      "Alignment",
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
