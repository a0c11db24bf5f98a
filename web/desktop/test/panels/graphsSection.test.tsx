import { afterEach, describe, expect, it } from "vitest";
import { createSignal } from "solid-js";
import { Core, graphClipboardItem, maxPinCount, Project, serializeClipboardItem, utilsPackage, type Graph } from "@kestrolune/engine";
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

function setup(clipboardText = "", newProject = () => new Project({} as Core)) {
  view?.dispose();
  const project = newProject();
  const opened: Graph[] = [];
  let saves = 0;
  const refusals: string[] = [];
  const [state, setState] = createSignal(defaultSidebarState);
  view = mount(() => (
    <SidePanel name="Project" side="left" initialOpen={["Graphs"]} state={state} setState={setState}>
      <GraphsSection
        project={project}
        onOpenGraph={(graph) => opened.push(graph)}
        requestSave={() => saves++}
        readClipboard={() => Promise.resolve(clipboardText)}
        refuse={(message) => refusals.push(message)}
      />
    </SidePanel>
  ));
  const button = (title: string) => view!.container.querySelector<HTMLButtonElement>(`button[title="${title}"]`)!;
  return { project, opened, button, refusals, saves: () => saves };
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

  it("refuses a graph holding a node that asks for more pins than a node may have, and says so", async () => {
    const createString = {
      id: 0,
      name: "",
      position: [0, 0],
      schema: { package: "Utils", id: "Create String" },
      defaultValues: { "50000000": "" },
    };
    const graph = { id: 0, name: "Huge", nodeIdCounter: 1, nodes: { "0": createString } };
    const { project, button, refusals, saves } = setup(btoa(JSON.stringify({ type: "graph", graph })), () => {
      const core = new Core();
      core.registerPackage(utilsPackage);
      return core.project;
    });
    button("Import graph from clipboard").click();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(refusals).toEqual([
      `Nothing was imported: The node "Create String" asks for more than ${maxPinCount} pins or entries, the most a node may have`,
    ]);
    expect([project.graphs.size, project.graphIdCounter, saves()]).toEqual([0, 0, 0]);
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
