import { afterEach, describe, expect, it } from "vitest";
import { createSignal } from "solid-js";
import { Project, types, type Core, type CustomStruct } from "@kestrolune/engine";
import { SidePanel } from "../../src/editor/panels/SidePanel";
import { CustomTypesSection } from "../../src/editor/panels/CustomTypesSection";
import { defaultSidebarState } from "../../src/editor/panels/storedValue";
import { TypeCatalogProvider } from "@kestrolune/ui";
import { mount, typeInto } from "../../../ui/test/mount";

let view: ReturnType<typeof mount> | undefined;
afterEach(() => {
  view?.dispose();
  view = undefined;
  localStorage.clear();
  document.body.innerHTML = "";
});

function setup(refuse?: (message: string) => void) {
  localStorage.setItem("sidebar-Project", JSON.stringify(["Custom Types"]));
  const project = new Project({} as Core);
  let saves = 0;
  const [state, setState] = createSignal(defaultSidebarState);
  view = mount(() => (
    <TypeCatalogProvider value={{ customStructs: () => [...project.customStructs.values()], packages: () => [] }}>
      <SidePanel name="Project" side="left" initialOpen={[]} state={state} setState={setState}>
        <CustomTypesSection project={project} requestSave={() => saves++} refuse={refuse} />
      </SidePanel>
    </TypeCatalogProvider>
  ));
  const container = view.container;
  const button = (title: string, within: ParentNode = container) => within.querySelector<HTMLButtonElement>(`button[title="${title}"]`)!;
  const tab = (name: string) => [...container.querySelectorAll<HTMLButtonElement>('[role="tab"]')].find((t) => t.textContent === name)!;
  const search = () => container.querySelector<HTMLInputElement>('input[placeholder="Search"]')!;
  return { project, container, button, tab, search, saves: () => saves };
}

/** Renames the first inline label in `scope`: double-click, wait for the field to settle, type, Enter. */
async function rename(scope: Element, text: string) {
  scope.querySelector("span.truncate")!.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
  await new Promise((resolve) => setTimeout(resolve, 5));
  const input = scope.querySelector<HTMLInputElement>("input")!;
  typeInto(input, text);
  input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
}

describe("custom types section", () => {
  it("requests a save for every edit of events and structs", async () => {
    const { project, container, button, tab, saves } = setup();
    const steps: [string, () => unknown][] = [
      ["add event", () => button("Add event").click()],
      ["rename event", () => rename(container.querySelector("[data-custom-event]")!, "Donation")],
      ["add event field", () => button("Add field").click()],
      ["rename event field", () => rename(container.querySelector('[data-field="Field 0"]')!, "Amount")],
      ["delete event field", () => button("Delete field", container.querySelector('[data-field="Field 1"]')!).click()],
      ["add struct", () => (tab("Structs").click(), button("Add struct").click())],
      ["rename struct", () => rename(container.querySelector("[data-custom-struct]")!, "Point")],
      ["add struct field", () => button("Add field").click()],
      ["rename struct field", () => rename(container.querySelector('[data-custom-struct] [data-field="Field 1"]')!, "Y")],
      ["delete struct field", () => button("Delete field", container.querySelector('[data-field="Field 0"]')!).click()],
    ];
    for (const [index, [label, step]] of steps.entries()) {
      await step();
      expect({ label, saves: saves() }).toEqual({ label, saves: index + 1 });
    }
    const event = project.customEvents.get(0)!;
    expect(event.name).toBe("Donation");
    expect(event.fields.map((f) => f.name)).toEqual(["Amount"]);
    const struct = project.customStructs.get(0)!;
    expect(struct.name).toBe("Point");
    expect(Object.values(struct.fields).map((f) => f.name)).toEqual(["Y"]);

    button("Delete struct").click();
    expect(project.customStructs.size).toBe(0);
    tab("Events").click();
    button("Delete event").click();
    expect(project.customEvents.size).toBe(0);
    expect(saves()).toBe(steps.length + 2);
  });

  it("keeps a struct something still uses and names that user", () => {
    const refused: string[] = [];
    const { project, button, tab, saves } = setup((message) => refused.push(message));
    const point = project.createCustomStruct();
    point.name = "Point";
    project.createVariable({ name: "Spots", type: types.list(types.struct(point)), value: [] });
    tab("Structs").click();
    button("Delete struct").click();
    expect(project.customStructs.get(point.id)).toBe(point);
    expect(refused).toEqual(['The struct "Point" was not deleted: the project variable "Spots" still uses it. Change that type first.']);
    expect(saves()).toBe(0);
  });

  it("filters by name and clears the search when the tab changes", () => {
    const { project, container, tab, search } = setup();
    for (let i = 0; i < 12; i++) project.createCustomEvent();
    typeInto(search(), "event 1");
    expect([...container.querySelectorAll("[data-custom-event]")].map((e) => e.getAttribute("data-custom-event"))).toEqual([
      "Event 1",
      "Event 10",
      "Event 11",
    ]);
    tab("Structs").click();
    expect(search().value).toBe("");
  });

  describe("struct field type picker", () => {
    // A holds B; C holds A (so C holds B through A); D stands alone. The field edited is B's.
    function structs() {
      const editor = setup();
      const [a, b, c, d] = Array.from({ length: 4 }, () => editor.project.createCustomStruct()) as [
        CustomStruct,
        CustomStruct,
        CustomStruct,
        CustomStruct,
      ];
      a.name = "A";
      b.name = "B";
      c.name = "C";
      d.name = "D";
      a.editFieldType("0", types.struct(b));
      c.editFieldType("0", types.struct(a));
      b.editFieldType("0", types.list(types.string));
      editor.tab("Structs").click();
      const chips = () => [...editor.container.querySelectorAll<HTMLElement>('[data-custom-struct="B"] [data-type-chip]')];
      const offered = () => {
        const entries = [...document.querySelectorAll<HTMLElement>('[role="menuitem"]')].map((e) => e.textContent);
        return entries.filter((name) => ["A", "B", "C", "D"].includes(name!));
      };
      return { ...editor, b, chips, offered };
    }

    it.each([
      { where: "at the top of the field", chip: 0, offered: ["D"] },
      { where: "inside a List", chip: 1, offered: ["A", "B", "C", "D"] },
    ])("offers $offered $where", ({ chip, offered: expected }) => {
      const { chips, offered } = structs();
      chips()[chip]!.click();
      expect(offered()).toEqual(expected);
    });

    it("sets a picked struct inside the wrapper and requests a save", () => {
      const { chips, b, saves } = structs();
      chips()[1]!.click();
      [...document.querySelectorAll<HTMLElement>('[role="menuitem"]')].find((e) => e.textContent === "C")!.click();
      expect(b.fields["0"]!.type.toString()).toBe("List<Struct(C)>");
      expect(saves()).toBe(1);
    });
  });
});
