import { afterEach, describe, expect, it } from "vitest";
import {
  Core,
  jsonPackage,
  jsonType,
  listPackage,
  logicPackage,
  mapPackage,
  Package,
  types,
  utilsPackage,
  type AnyPin,
  type BaseType,
} from "@kestrolune/engine";
import { EditorContext, type EditorContextValue } from "../../../src/editor/context";
import { newGraphState } from "../../../src/editor/graphState";
import { SchemaMenu } from "../../../src/editor/menu/SchemaMenu";
import { mount } from "../../../../ui/test/mount";

let view: ReturnType<typeof mount> | undefined;
afterEach(() => {
  view?.dispose();
  view = undefined;
});

// The standard packages, and nodes that hand out a list of the given type and a text.
function project(listOf: BaseType) {
  const core = new Core();
  for (const factory of [jsonPackage, listPackage, logicPackage, mapPackage, utilsPackage]) core.registerPackage(factory);
  const source = new Package({ name: "Source" }).createSchema({
    name: "Give List",
    type: "pure",
    createIO: ({ io }) => io.dataOutput({ id: "list", type: types.list(listOf) }),
    run: () => undefined,
  });
  source.createSchema({
    name: "Give Text",
    type: "pure",
    createIO: ({ io }) => io.dataOutput({ id: "text", type: types.string }),
    run: () => undefined,
  });
  core.registerPackage(() => source);
  const graph = core.project.createGraph();
  const add = (pkg: string, schema: string) =>
    graph.createNode({ schema: core.packages.find((p) => p.name === pkg)!.schema(schema)!, position: { x: 0, y: 0 } });
  return { core, graph, add };
}

/** The menu's items when opened from the held pin: package headers and, as they are open, node names. */
function menuItems(core: Core, pin: AnyPin): string[] {
  view?.dispose();
  view = mount(() => (
    <EditorContext.Provider value={{ core } as EditorContextValue}>
      <SchemaMenu
        graph={newGraphState(0)}
        position={{ x: 0, y: 0 }}
        suggestion={{ pin }}
        onClose={() => undefined}
        onCreateCommentBox={() => undefined}
        onSchemaClicked={() => undefined}
      />
    </EditorContext.Provider>
  ));
  return [...view.container.querySelectorAll("[data-menu-item]")].map((item) => item.textContent ?? "");
}

describe("node menu from a wildcard that links resolved", () => {
  // For Each over a list, its loop body passed on by Break Scope: the element pin's type is
  // For Each's wildcard, resolved by the list linked to For Each.
  function elementPin(listOf: BaseType | undefined) {
    const { core, graph, add } = project(listOf ?? types.int);
    const forEach = add("Logic", "For Each");
    if (listOf !== undefined) graph.connectPins(add("Source", "Give List").output("list")!, forEach.input("array")!);
    const breakScope = add("Utils", "Break Scope");
    graph.connectPins(forEach.output("body")!, breakScope.input("")!);
    return { core, add, element: breakScope.output("element")! };
  }

  it("lists for a JSON element exactly what Parse JSON's output lists", () => {
    const { core, add, element } = elementPin(jsonType());
    const fromParseJson = menuItems(core, add("JSON", "Parse JSON").output("out")!);
    const fromElement = menuItems(core, element);
    expect(fromElement).toEqual(fromParseJson);
    // Nodes that take a JSON value or any value; none that take only text or numbers.
    expect(fromElement).toContain("Stringify JSON");
    expect(fromElement).not.toContain("Print");
    expect(fromElement.length).toBeLessThan(menuItems(core, elementPin(undefined).element).length);
  });

  it("lists nothing for an element whose resolved type the menu cannot compare", () => {
    const { core, element } = elementPin(types.list(types.int));
    expect(menuItems(core, element)).toEqual([]);
  });

  it("lists the nodes that take a string for a String element", () => {
    const { core, add, element } = elementPin(types.string);
    const fromString = menuItems(core, add("Source", "Give Text").output("text")!);
    expect(menuItems(core, element)).toEqual(fromString);
  });
});
