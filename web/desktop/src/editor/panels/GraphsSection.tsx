import { createSignal, For } from "solid-js";
import toast from "solid-toast";
import {
  copyToClipboard,
  deserializeClipboardItem,
  graphClipboardItem,
  pasteGraph,
  readClipboard,
  type Graph,
  type Project,
} from "@kestrolune/engine";
import { Dialog, DialogContent, DialogTitle, InlineEditableLabel, SearchField, XIcon } from "@kestrolune/ui";
import { PanelSection } from "./PanelSection";
import { CopyIcon, ImportIcon } from "./panelIcons";
import { filterByQuery } from "./wordFilter";

export interface GraphsSectionProps {
  project: Project;
  /** Opens the graph's tab in the editor. */
  onOpenGraph: (graph: Graph) => void;
  requestSave: () => void;
  /** The clipboard's text; the system clipboard unless a test supplies another. */
  readClipboard?: () => Promise<string>;
  /** Shows why an import added nothing; a notification unless a test supplies another. */
  refuse?: (message: string) => void;
}

const refuseWithToast = (message: string) => void toast.error(message, { duration: 8000 });

export function GraphsSection(props: GraphsSectionProps) {
  const [search, setSearch] = createSignal("");
  const [pendingDelete, setPendingDelete] = createSignal<Graph>();
  const matching = () => filterByQuery(props.project.graphs.values(), search(), (graph) => graph.name);

  const importGraph = async () => {
    let text: string;
    try {
      text = await (props.readClipboard ?? readClipboard)();
    } catch {
      return;
    }
    let item;
    try {
      item = deserializeClipboardItem(text);
    } catch {
      return; // Not a clipboard item of ours.
    }
    if (item.type !== "graph") return;
    try {
      pasteGraph(props.project, item.graph);
    } catch (error) {
      // A graph refused as a whole (a node asking for more pins than a node may have) says why.
      (props.refuse ?? refuseWithToast)(`Nothing was imported: ${error instanceof Error ? error.message : String(error)}`);
      return;
    }
    props.requestSave();
  };

  const createGraph = () => {
    const graph = props.project.createGraph();
    props.onOpenGraph(graph);
    props.requestSave();
  };

  const deleteGraph = (graph: Graph) => {
    props.project.graphs.delete(graph.id);
    graph.dispose();
    props.requestSave();
  };

  return (
    <PanelSection title="Graphs">
      <div class="flex gap-1 p-1">
        <SearchField value={search()} onInput={(e) => setSearch(e.currentTarget.value)} />
        <button type="button" title="Import graph from clipboard" class="px-1 hover:bg-neutral-700" onClick={() => void importGraph()}>
          <ImportIcon class="size-4" />
        </button>
        <button type="button" title="Create graph" class="px-2 hover:bg-neutral-700" onClick={createGraph}>
          +
        </button>
      </div>
      <div class="flex flex-1 flex-col overflow-y-auto p-1">
        <For each={matching()}>
          {(graph) => (
            <div class="group flex items-center gap-1" data-graph={graph.name}>
              <div role="button" tabIndex={0} class="flex-1 cursor-pointer text-left" onClick={() => props.onOpenGraph(graph)}>
                <InlineEditableLabel value={graph.name} onChange={(name) => void graph.rename(name).then(props.requestSave)} />
              </div>
              <button
                type="button"
                title="Delete graph"
                class="opacity-0 group-hover:opacity-100 focus:opacity-100"
                onClick={(event) => (event.shiftKey ? deleteGraph(graph) : setPendingDelete(graph))}
              >
                <XIcon class="size-4" />
              </button>
              <button
                type="button"
                title="Copy graph to clipboard"
                class="px-1 hover:bg-neutral-700"
                onClick={() => void copyToClipboard(graphClipboardItem(graph)).catch(() => {})}
              >
                <CopyIcon class="size-4" />
              </button>
            </div>
          )}
        </For>
      </div>
      <Dialog open={pendingDelete() !== undefined} onOpenChange={(open) => !open && setPendingDelete(undefined)}>
        <DialogContent>
          <DialogTitle>Confirm Deleting Graph?</DialogTitle>
          <div class="flex justify-end gap-2">
            <button type="button" onClick={() => setPendingDelete(undefined)}>
              Cancel
            </button>
            <button
              type="button"
              onClick={() => {
                const graph = pendingDelete();
                setPendingDelete(undefined);
                if (graph) deleteGraph(graph);
              }}
            >
              Delete
            </button>
          </div>
        </DialogContent>
      </Dialog>
    </PanelSection>
  );
}
