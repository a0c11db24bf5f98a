import { afterEach, describe, expect, it } from "vitest";
import { createSignal } from "solid-js";
import { graphClipboardItem, Project, serializeClipboardItem, type Core, type Graph } from "@kestrolune/engine";
import { SidePanel } from "../../src/editor/panels/SidePanel";
import { GraphsSection } from "../../src/editor/panels/GraphsSection";
import { defaultSidebarState } from "../../src/editor/panels/storedValue";
import { mount } from "../../../ui/test/mount";

let view: ReturnType<typeof mount> | undefined;
afterEach(() => {
  view?.dispose();
  view = undefined;
  localStorage.clear();
});

function setup(clipboardText = "") {
  view?.dispose();
  const project = new Project({} as Core);
  const opened: Graph[] = [];
  let saves = 0;
  const [state, setState] = createSignal(defaultSidebarState);
  view = mount(() => (
    <SidePanel name="Project" side="left" initialOpen={["Graphs"]} state={state} setState={setState}>
      <GraphsSection
        project={project}
        onOpenGraph={(graph) => opened.push(graph)}
        requestSave={() => saves++}
        readClipboard={() => Promise.resolve(clipboardText)}
      />
    </SidePanel>
  ));
  const button = (title: string) => view!.container.querySelector<HTMLButtonElement>(`button[title="${title}"]`)!;
  return { project, opened, button, saves: () => saves };
}

describe("graphs section", () => {
  it("creates a graph, opens its tab and requests a save", () => {
    const { project, opened, button, saves } = setup();
    button("Create graph").click();
    expect(project.graphs.size).toBe(1);
    expect(opened).toEqual([...project.graphs.values()]);
    expect(saves()).toBe(1);
  });

  it("imports a graph envelope under a new id and ignores other text", async () => {
    const source = new Project({} as Core);
    const original = source.createGraph({ name: "Copied" });
    const { project, button, saves } = setup(serializeClipboardItem(graphClipboardItem(original)));
    project.createGraph();
    button("Import graph from clipboard").click();
    await new Promise((resolve) => setTimeout(resolve, 0));
    const names = [...project.graphs.values()].map((graph) => graph.name);
    expect(names).toContain("Copied");
    expect(new Set(project.graphs.keys()).size).toBe(2);
    expect(saves()).toBe(1);

    const other = setup("not a clipboard item");
    other.button("Import graph from clipboard").click();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(other.project.graphs.size).toBe(0);
  });

  it("deletes at once with Shift held", () => {
    const { project, saves } = setup();
    project.createGraph();
    const del = view!.container.querySelector<HTMLButtonElement>('button[title="Delete graph"]')!;
    del.dispatchEvent(new MouseEvent("click", { bubbles: true, shiftKey: true }));
    expect(project.graphs.size).toBe(0);
    expect(saves()).toBe(1);
  });
});
