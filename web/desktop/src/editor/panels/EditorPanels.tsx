import { createMemo, Match, Show, Switch, type JSX } from "solid-js";
import { reconcile, unwrap } from "solid-js/store";
import type { CommentBox, Graph, Node } from "@kestrolune/engine";
import { useEditor, type Sidebar } from "../context";
import { openGraph } from "../tabs";
import { TypeCatalogProvider, type TypeCatalog } from "@kestrolune/ui";
import { CustomTypesSection } from "./CustomTypesSection";
import { GraphsSection } from "./GraphsSection";
import { CommentBoxInfoSection, NodeInfoSection } from "./InfoSections";
import { NodePropertiesSection } from "./NodePropertiesSection";
import { PrintOutputSection } from "./PrintOutputSection";
import { ResourcesSection } from "./ResourcesSection";
import { rightPanelVariant, type RightPanelVariant } from "./rightPanelVariant";
import { SidePanel } from "./SidePanel";
import type { PanelSide } from "./panelSize";
import { VariablesSection } from "./VariablesSection";

/** The type editors of both panels offer the project's structs and the packages' definitions. */
function EditorTypeCatalog(props: { children: JSX.Element }) {
  const { core } = useEditor();
  const catalog: TypeCatalog = {
    customStructs: () => [...core.project.customStructs.values()],
    packages: () => core.packages.map((pkg) => ({ name: pkg.name, structs: [...pkg.structs.values()], enums: [...pkg.enums.values()] })),
  };
  return <TypeCatalogProvider value={catalog}>{props.children}</TypeCatalogProvider>;
}

function Panel(props: { name: string; side: PanelSide; initialOpen: string[]; sidebar: Sidebar; children: JSX.Element }) {
  return (
    <SidePanel
      name={props.name}
      side={props.side}
      initialOpen={props.initialOpen}
      state={() => ({ width: props.sidebar.state.width, open: props.sidebar.state.open })}
      setState={(next) => props.sidebar.setState({ width: next.width, open: next.open })}
      class={props.side === "left" ? "border-r border-neutral-700" : "border-l border-neutral-700"}
    >
      <EditorTypeCatalog>{props.children}</EditorTypeCatalog>
    </SidePanel>
  );
}

/** The "Project" panel: graphs, print output, project variables, custom types and resources. */
export function LeftPanel() {
  const ctx = useEditor();
  const project = () => ctx.core.project;
  const open = (graph: Graph) => {
    const next = openGraph({ states: ctx.graphStates.map((s) => unwrap(s)), current: ctx.currentGraphIndex() }, graph.id);
    ctx.setGraphStates(reconcile(next.states, { key: "id" }));
    ctx.setCurrentGraphIndex(next.current);
  };
  return (
    <Panel name="Project" side="left" initialOpen={["Graphs"]} sidebar={ctx.leftSidebar}>
      <GraphsSection project={project()} onOpenGraph={open} requestSave={ctx.save} />
      <PrintOutputSection subscribe={(listener) => ctx.core.printSubscribe(listener)} />
      <VariablesSection prefix="Project" owner={project()} requestSave={ctx.save} />
      <CustomTypesSection project={project()} requestSave={ctx.save} />
      <ResourcesSection project={project()} packages={ctx.core.packages} requestSave={ctx.save} />
    </Panel>
  );
}

type Variant = RightPanelVariant<Node, CommentBox> & { graph?: Graph };

const sameVariant = (a: Variant, b: Variant) =>
  a.kind === b.kind &&
  a.graph === b.graph &&
  (a.kind !== "Node" || a.node === (b as typeof a).node) &&
  (a.kind !== "Comment Box" || a.box === (b as typeof a).box) &&
  (a.kind !== "Graph" || a.multiple === (b as typeof a).multiple);

/** The panel for the shown graph's selection; a new selection mounts a new panel with its own stored sections. */
export function RightPanel() {
  const ctx = useEditor();
  const variant = createMemo(
    (): Variant => {
      const entry = ctx.graphStates[ctx.currentGraphIndex()];
      const graph = entry === undefined ? undefined : ctx.core.project.graphs.get(entry.id);
      return { ...rightPanelVariant(graph, entry?.selectedItemIds ?? []), graph };
    },
    undefined,
    { equals: sameVariant },
  );
  return (
    <Show when={variant()} keyed>
      {(shown) => (
        <Switch>
          <Match when={shown.kind === "Blank"}>
            <Panel name="Blank" side="right" initialOpen={[]} sidebar={ctx.rightSidebar}>
              {null}
            </Panel>
          </Match>
          <Match when={shown.kind === "Node" && shown.node}>
            {(node) => (
              <Panel name="Node" side="right" initialOpen={["Node Info"]} sidebar={ctx.rightSidebar}>
                <NodeInfoSection node={node()} />
                <NodePropertiesSection node={node()} requestSave={ctx.save} />
              </Panel>
            )}
          </Match>
          <Match when={shown.kind === "Comment Box" && shown.box}>
            {(box) => (
              <Panel name="Comment Box" side="right" initialOpen={["Comment Box Info"]} sidebar={ctx.rightSidebar}>
                <CommentBoxInfoSection box={box()} requestSave={ctx.save} />
              </Panel>
            )}
          </Match>
          <Match when={shown.kind === "Graph" && shown.graph}>
            {(graph) => (
              <Panel name="Graph" side="right" initialOpen={["Graph Variables"]} sidebar={ctx.rightSidebar}>
                <Show
                  when={shown.kind === "Graph" && !shown.multiple}
                  fallback={
                    <div class="p-2 text-neutral-400" data-multiple-selected>
                      Multiple Items Selected
                    </div>
                  }
                >
                  <VariablesSection prefix="Graph" owner={graph()} requestSave={ctx.save} />
                </Show>
              </Panel>
            )}
          </Match>
        </Switch>
      )}
    </Show>
  );
}
