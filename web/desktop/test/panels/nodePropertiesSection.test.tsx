import { afterEach, describe, expect, it } from "vitest";
import { createSignal } from "solid-js";
import { Core, createResourceEntry, createResourceType, defaultMarker, Package, types, type Node } from "@kestrolune/engine";
import { SidePanel } from "../../src/editor/panels/SidePanel";
import { NodePropertiesSection } from "../../src/editor/panels/NodePropertiesSection";
import { emptyResourceHint, emptySourcesHint, resourceOptions, shownResourceOption } from "../../src/editor/panels/nodePropertyOptions";
import { defaultSidebarState } from "../../src/editor/panels/storedValue";
import { mount, typeInto } from "../../../ui/test/mount";

let view: ReturnType<typeof mount> | undefined;
afterEach(() => {
  view?.dispose();
  view = undefined;
  localStorage.clear();
});

const alpha = { id: 1, name: "alpha", value: "a" };
const beta = { id: 2, name: "beta", value: "b" };

describe("resource property options", () => {
  it.each([
    { case: "no entry for the type", entry: undefined, labels: [] },
    { case: "a default item", entry: { items: [alpha, beta], default: 2 }, labels: ["Default (beta)", "alpha", "beta"] },
    { case: "a default that names no item", entry: { items: [alpha], default: 9 }, labels: ["No Items Available", "alpha"] },
  ])("$case", ({ entry, labels }) => {
    expect(resourceOptions(entry).map((option) => option.label)).toEqual(labels);
  });

  it("shows the stored item, else the default option; the default option stores the marker", () => {
    const options = resourceOptions({ items: [alpha, beta], default: 1 });
    expect(options[0]!.id).toBe(defaultMarker);
    expect(shownResourceOption(options, defaultMarker)!.label).toBe("Default (alpha)");
    expect(shownResourceOption(options, 2)!.label).toBe("beta");
    expect(shownResourceOption(options, 7)!.label).toBe("Default (alpha)");
    expect(shownResourceOption([], defaultMarker)).toBeUndefined();
  });
});

describe("hints where a resource property has nothing to choose", () => {
  const [sources, setSources] = createSignal<string[]>([]);
  const pkg = new Package({ name: "OBS Websocket" });
  const sourced = (sourcesHint?: string) =>
    pkg.registerResourceType(
      createResourceType({ name: "OBS Instance", sources: () => sources().map((id) => ({ id, display: id, value: id })), sourcesHint }),
    );
  const items = "No OBS Instance yet. Add one in the Resources panel: + → OBS Websocket → OBS Instance.";
  const connection = "Add an OBS connection in Connections (the plug icon) → OBS Websocket.";

  it.each([
    {
      case: "a typed type",
      type: () => new Package({ name: "Chat" }).registerResourceType(createResourceType({ name: "Token", type: types.string })),
      sourceIds: [],
      property: "No Token yet. Add one in the Resources panel: + → Chat → Token.",
      select: "No Token to choose from yet.",
    },
    {
      case: "a sourced type without entries",
      type: () => sourced(connection),
      sourceIds: [],
      property: `${items} ${connection}`,
      select: connection,
    },
    { case: "a sourced type with entries", type: () => sourced(connection), sourceIds: ["ws://a:1"], property: items, select: connection },
    {
      case: "a sourced type that names no place",
      type: () => sourced(),
      sourceIds: [],
      property: `${items} No OBS Instance to choose from yet.`,
      select: "No OBS Instance to choose from yet.",
    },
  ])("$case", ({ type, sourceIds, property, select }) => {
    setSources(sourceIds);
    const declared = type();
    expect(emptyResourceHint(declared)).toBe(property);
    expect(emptySourcesHint(declared)).toBe(select);
  });
});

function setup(schemaName: "Use" | "Bare", properties?: Record<string, unknown>) {
  const core = new Core();
  let token!: ReturnType<typeof createResourceType<typeof types.string>>;
  core.registerPackage(() => {
    const pkg = new Package({ name: "Chat" });
    token = pkg.registerResourceType(createResourceType({ name: "Token", type: types.string }));
    return pkg
      .createSchema({
        name: "Use",
        type: "exec",
        properties: {
          account: { name: "Account", resource: token },
          label: { name: "Label", type: types.string },
          mode: { name: "Mode", source: () => [{ id: "fast", display: "Fast" }] },
          count: { name: "Count", type: types.int },
          entries: { name: "Entries", type: types.int, default: 1, max: 1000 },
        },
        createIO: () => undefined,
        run: () => undefined,
      })
      .createSchema({ name: "Bare", type: "exec", createIO: () => undefined, run: () => undefined });
  });
  const graph = core.project.createGraph();
  const node: Node = graph.createNode({ schema: core.schema("Chat", schemaName)!, position: { x: 0, y: 0 }, properties });
  let saves = 0;
  localStorage.setItem("sidebar-Node", JSON.stringify(["Node Properties"]));
  const [state, setState] = createSignal(defaultSidebarState);
  view = mount(() => (
    <SidePanel name="Node" side="right" initialOpen={[]} state={state} setState={setState}>
      <NodePropertiesSection node={node} requestSave={() => saves++} />
    </SidePanel>
  ));
  const block = (name: string) => view!.container.querySelector(`[data-property="${name}"]`)!;
  return { core, token, node, block, container: view.container, saves: () => saves };
}

describe("node properties section", () => {
  it("says so when the schema has no properties", () => {
    expect(setup("Bare").container.textContent).toContain("Node has no properties");
  });

  it("lists the properties in declaration order with an editor by kind", () => {
    const { container, block, node, saves } = setup("Use", { label: "symbol" });
    expect([...container.querySelectorAll("[data-property]")].map((e) => e.getAttribute("data-property"))).toEqual([
      "Account",
      "Label",
      "Mode",
      "Count",
      "Entries",
    ]);
    const label = block("Label").querySelector<HTMLInputElement>("input")!;
    expect(label.value).toBe("symbol");
    typeInto(label, "renamed");
    expect(node.state.properties.label).toBe("renamed");
    expect(saves()).toBe(1);
    expect(block("Count").querySelector('input[role="spinbutton"]')).not.toBeNull();
    // Mounting the number field is not an edit.
    expect(saves()).toBe(1);
  });

  it("holds a number typed past the property's highest value at that value", () => {
    const { block, node } = setup("Use");
    const field = block("Entries").querySelector<HTMLInputElement>('input[role="spinbutton"]')!;
    typeInto(field, "50000000");
    field.dispatchEvent(new FocusEvent("blur"));
    expect([field.value, node.state.properties.entries]).toEqual(["1000", 1000]);
  });

  it("says where items are made while the project has none, and follows the type's default item once it has", () => {
    const { core, token, block } = setup("Use");
    const trigger = () => block("Account").querySelector('button[aria-haspopup="listbox"]')?.textContent;
    expect(trigger()).toBeUndefined();
    const hint = block("Account").querySelector("[data-empty-resource]")!;
    expect(hint.textContent).toBe("No Token yet. Add one in the Resources panel: + → Chat → Token.");
    expect(hint.classList).toContain("text-muted-foreground");
    core.project.resources.set(token, createResourceEntry([{ ...alpha }, { ...beta }], 1));
    expect(block("Account").querySelector("[data-empty-resource]")).toBeNull();
    expect(trigger()).toBe("Default (alpha)");
    core.project.resources.get(token)!.default = 2;
    expect(trigger()).toBe("Default (beta)");
  });
});
