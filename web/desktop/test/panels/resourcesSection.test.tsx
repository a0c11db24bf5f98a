import { afterEach, describe, expect, it } from "vitest";
import { createSignal } from "solid-js";
import { createResourceType, Package, Project, types, type Core } from "@kestrolune/engine";
import { SidePanel } from "../../src/editor/panels/SidePanel";
import { ResourcesSection } from "../../src/editor/panels/ResourcesSection";
import { defaultSidebarState } from "../../src/editor/panels/storedValue";
import { mount, typeInto } from "../../../ui/test/mount";

let view: ReturnType<typeof mount> | undefined;
afterEach(() => {
  view?.dispose();
  view = undefined;
  localStorage.clear();
});

function setup() {
  localStorage.setItem("sidebar-Project", JSON.stringify(["Resources"]));
  const pkg = new Package({ name: "Chat" });
  const token = pkg.registerResourceType(createResourceType({ name: "Token", type: types.string }));
  const project = new Project({} as Core);
  let saves = 0;
  const [state, setState] = createSignal(defaultSidebarState);
  view = mount(() => (
    <SidePanel name="Project" side="left" initialOpen={[]} state={state} setState={setState}>
      <ResourcesSection project={project} packages={[pkg]} requestSave={() => saves++} />
    </SidePanel>
  ));
  const container = view.container;
  const add = () => {
    container.querySelector<HTMLButtonElement>('button[title="Add resource"]')!.click();
    // The menu stands in its own layer over the window, outside the panel.
    document.querySelector<HTMLButtonElement>('[role="menu"] [role="menuitem"]')!.click();
  };
  const deleteButtons = () => container.querySelectorAll<HTMLButtonElement>('button[title="Delete resource"]');
  return { project, token, container, add, deleteButtons, saves: () => saves };
}

describe("resources section", () => {
  it("adds from the package menu with a save; deleting under a search removes the shown item", () => {
    const { project, token, container, add, deleteButtons, saves } = setup();
    for (let i = 0; i < 3; i++) add();
    expect(saves()).toBe(3);
    const entry = project.resources.get(token)!;
    const [a, b, c] = entry.items;
    a!.name = "alpha one";
    b!.name = "beta";
    c!.name = "alpha two";
    typeInto(container.querySelector<HTMLInputElement>('input[placeholder="Search"]')!, "alpha");
    expect(deleteButtons()).toHaveLength(2);
    deleteButtons()[1]!.click();
    expect(entry.items.map((item) => item.name)).toEqual(["alpha one", "beta"]);
    // Deleting the default hands it to the first remaining item.
    deleteButtons()[0]!.click();
    expect(entry.default).toBe(b!.id);
    expect(saves()).toBe(5);
  });

  it("drops the entry with its last item, so the next new item becomes the default", () => {
    const { project, token, add, deleteButtons } = setup();
    add();
    deleteButtons()[0]!.click();
    expect(project.resources.has(token)).toBe(false);
    add();
    const entry = project.resources.get(token)!;
    expect(entry.default).toBe(entry.items[0]!.id);
  });

  it("says where a sourced item's entries come from while there are none, and offers them once there are", () => {
    localStorage.setItem("sidebar-Project", JSON.stringify(["Resources"]));
    const [urls, setUrls] = createSignal<string[]>([]);
    const pkg = new Package({ name: "OBS Websocket" });
    const instance = pkg.registerResourceType(
      createResourceType({
        name: "OBS Instance",
        sources: () => urls().map((url) => ({ id: url, display: url, value: url })),
        sourcesHint: "Add an OBS connection in Connections (the plug icon) → OBS Websocket.",
      }),
    );
    const project = new Project({} as Core);
    project.createResource({ type: instance, name: "OBS" });
    const [state, setState] = createSignal(defaultSidebarState);
    view = mount(() => (
      <SidePanel name="Project" side="left" initialOpen={[]} state={state} setState={setState}>
        <ResourcesSection project={project} packages={[pkg]} requestSave={() => undefined} />
      </SidePanel>
    ));
    const item = () => view!.container.querySelector('[data-resource-item="OBS"]')!;
    const hint = () => item().querySelector("[data-empty-sources]")?.textContent;
    expect(hint()).toBe("Add an OBS connection in Connections (the plug icon) → OBS Websocket.");
    expect(item().querySelector('button[aria-haspopup="listbox"]')).toBeNull();
    setUrls(["ws://localhost:4455"]);
    expect(hint()).toBeUndefined();
    expect(item().querySelector('button[aria-haspopup="listbox"]')).not.toBeNull();
  });

  it("opens its add menu outside the section, which would clip it, and closes it with a choice", () => {
    const { container } = setup();
    const trigger = container.querySelector<HTMLButtonElement>('button[title="Add resource"]')!;
    trigger.click();
    const menu = document.querySelector('[role="menu"]')!;
    expect(container.querySelector('[data-section="Resources"]')!.contains(menu)).toBe(false);
    expect([...menu.children].map((child) => child.textContent)).toEqual(["Chat", "Token"]);
    menu.querySelector<HTMLButtonElement>('[role="menuitem"]')!.click();
    // (The layer itself goes once its closing animation ends, which this document does not run.)
    expect(trigger.getAttribute("aria-expanded")).toBe("false");
  });
});
