import { afterEach, describe, expect, it } from "vitest";
import { createSignal } from "solid-js";
import { defineStruct, Project, types, type Core } from "@kestrolune/engine";
import { SidePanel } from "../../src/editor/panels/SidePanel";
import { VariablesSection } from "../../src/editor/panels/VariablesSection";
import { defaultSidebarState } from "../../src/editor/panels/storedValue";
import { mount, typeInto } from "../../../ui/test/mount";

let view: ReturnType<typeof mount> | undefined;
afterEach(() => {
  view?.dispose();
  view = undefined;
  localStorage.clear();
});

function setup() {
  localStorage.setItem("sidebar-Project", JSON.stringify(["Project Variables"]));
  const project = new Project({} as Core);
  let saves = 0;
  const [state, setState] = createSignal(defaultSidebarState);
  view = mount(() => (
    <SidePanel name="Project" side="left" initialOpen={[]} state={state} setState={setState}>
      <VariablesSection prefix="Project" owner={project} requestSave={() => saves++} />
    </SidePanel>
  ));
  const block = (name: string) => view!.container.querySelector(`[data-variable="${name}"]`);
  return { project, container: view.container, block, saves: () => saves };
}

describe("variables section", () => {
  it("adds numbered String variables, each add requesting a save, and filters by words", () => {
    const { project, container, block, saves } = setup();
    const add = container.querySelector<HTMLButtonElement>('button[title="Add variable"]')!;
    for (let i = 0; i < 12; i++) add.click();
    expect(saves()).toBe(12);
    expect(project.variables[1]!.name).toBe("Variable 2");
    expect(project.variables[1]!.value).toBe("");
    typeInto(container.querySelector<HTMLInputElement>('input[placeholder="Search"]')!, "var 2");
    expect([...container.querySelectorAll("[data-variable]")].map((e) => e.getAttribute("data-variable"))).toEqual([
      "Variable 2",
      "Variable 12",
    ]);
    expect(block("Variable 3")).toBeNull();
  });

  it("shows a value editor by type", () => {
    const { project, block } = setup();
    const point = defineStruct("Point", (b) => ({ x: b.field("X", types.int) }));
    project.createVariable({ name: "int", type: types.int, value: 3 });
    project.createVariable({ name: "empty", type: types.list(types.int), value: [] });
    project.createVariable({ name: "full", type: types.list(types.int), value: [1] });
    project.createVariable({ name: "point", type: types.struct(point), value: { x: 1 } });
    project.createVariable({ name: "maybe", type: types.option(types.int), value: undefined });

    expect(block("int")!.querySelector("input:not([placeholder])")).not.toBeNull();
    expect(block("empty")!.querySelector("[data-value-json]")!.textContent).toBe("[]");
    expect(block("empty")!.querySelector('button[title="Reset"]')).toBeNull();
    block("full")!.querySelector<HTMLButtonElement>('button[title="Reset"]')!.click();
    expect(project.variables[2]!.value).toEqual([]);
    expect(block("point")!.querySelector("[data-value-json]")!.textContent).toBe('{\n  "x": 1\n}');
    expect(block("point")!.querySelector('button[title="Reset"]')).toBeNull();
    expect(block("maybe")!.querySelector("[data-value-json], input[type=checkbox], pre")).toBeNull();
  });
  it("changes type and value together, and saves on edits but not when an editor mounts", () => {
    const { project, block, saves } = setup();
    project.createVariable({ name: "count", type: types.int, value: 7 });
    expect(saves()).toBe(0);
    // What the project's listeners see at each "modified": never a String holding a number.
    const seen: string[] = [];
    project.events.listen(() => seen.push(`${project.variables[0]!.type.toString()} ${JSON.stringify(project.variables[0]!.value)}`));
    block("count")!.querySelector<HTMLElement>("[data-type-chip]")!.click();
    [...document.querySelectorAll<HTMLElement>('[role="menuitem"]')].find((e) => e.textContent === "String")!.click();
    expect(project.variables[0]!.value).toBe("");
    expect(seen.length).toBeGreaterThan(0);
    expect(seen.every((s) => s === 'String ""')).toBe(true);
    expect(saves()).toBe(1);
    typeInto(block("count")!.querySelector<HTMLInputElement>("input")!, "ten");
    expect(project.variables[0]!.value).toBe("ten");
    expect(saves()).toBe(2);
  });

  it("shows a variable written many times in one frame with its latest value at the next frame, and a new type at once", async () => {
    const { project, block } = setup();
    project.createVariable({ name: "count", type: types.int, value: 0 });
    const field = () => block("count")!.querySelector<HTMLInputElement>("input:not([placeholder])")!;
    for (let i = 1; i <= 1000; i++) project.setVariableValue(project.variables[0]!.id, i);
    // No update per write: the field still shows what it showed before the burst.
    expect(field().value).toBe("0");
    await new Promise((frame) => requestAnimationFrame(frame));
    expect(field().value).toBe("1000");
    // A new type comes with its value: the String editor starts from "", never from 1000.
    project.variables[0]!.type = types.string;
    project.variables[0]!.value = "";
    expect(block("count")!.querySelector("input")!.value).toBe("");
    expect(project.variables[0]!.value).toBe("");
  });
});
