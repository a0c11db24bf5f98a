import { batch, createEffect, createMemo, createSignal, For, onCleanup, onMount, Show, untrack } from "solid-js";
import { createStore, reconcile, unwrap } from "solid-js/store";
import { QueryClient, QueryClientProvider } from "@tanstack/solid-query";
import { readText, serializeProject, storeSetting, type AnyPin, type Core, type Graph } from "@kestrolune/engine";
import { NodeSizes } from "./canvas/nodeSizes";
import { onCloseRequested } from "@kestrolune/bridge";
import { EditorContext, type EditorContextValue, type Environment } from "./context";
import type { EditorState } from "./editorState";
import { GraphCanvas } from "./GraphCanvas";
import { NodeMenuHost } from "./menu/NodeMenuHost";
import { dispatch } from "./pinEvents";
import { installShortcuts } from "./shortcuts/installShortcuts";
import { parseCurrentGraphIndex, parseGraphStates, type GraphState } from "./graphState";
import { PinPositions } from "./pinGeometry";
import { createSaveRequest } from "./saveRequest";
import { LeftPanel, RightPanel } from "./panels/EditorPanels";
import { createStoredSidebar } from "./panels/storedSidebar";
import { autosaveProject } from "./projectAutosave";
import { CURRENT_GRAPH_INDEX_KEY, GRAPH_STATES_KEY } from "./storedView";
import { initialTabs, pruneTabs, removeTab, settleIndex } from "./tabs";

export interface EditorBounds {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface EditorProps {
  core: Core;
  environment: Environment;
  /**
   * The project replaced another one (opened from a file or pasted). The stored tabs carry over,
   * but their selections named the earlier project's items, so they start empty.
   */
  replacedProject?: boolean;
}

export function Editor(props: EditorProps) {
  const core = props.core;
  const [state, setStateStore] = createStore<EditorState<AnyPin>>({ status: "idle" });
  const [hoveringPin, setHoveringPin] = createSignal<AnyPin | null>(null);
  const [leftState, setLeftState] = createStoredSidebar("left");
  const [rightState, setRightState] = createStoredSidebar("right");

  const stored = initialTabs(
    { states: parseGraphStates(readText(GRAPH_STATES_KEY)), current: parseCurrentGraphIndex(readText(CURRENT_GRAPH_INDEX_KEY)) },
    untrack(() => core.project.graphs.keys().next().value),
  );
  const [graphStates, setGraphStates] = createStore<GraphState[]>(
    props.replacedProject ? stored.states.map((tab) => ({ ...tab, selectedItemIds: [] })) : stored.states,
  );
  const [currentGraphIndex, setCurrentGraphIndexSignal] = createSignal(stored.current);

  const save = createSaveRequest({
    serialize: () => {
      const project = untrack(() => core.project);
      return project.disableSave ? null : JSON.stringify(serializeProject(project));
    },
    write: (text) => void autosaveProject(text),
  });

  const ctx: EditorContextValue = {
    state,
    setState: (next) => setStateStore(reconcile(unwrap(next) as EditorState<AnyPin>)),
    hoveringPin,
    setHoveringPin,
    core,
    save,
    nodeSizes: new NodeSizes(),
    pinPositions: new PinPositions(),
    leftSidebar: { state: leftState, setState: setLeftState },
    rightSidebar: { state: rightState, setState: setRightState },
    environment: props.environment,
    currentGraphIndex,
    setCurrentGraphIndex: (index) => setCurrentGraphIndexSignal(index),
    graphStates,
    setGraphStates,
  };

  const graphExists = (id: number) => core.project.graphs.has(id);

  // Tabs of deleted graphs go; the shown graph stays shown when it still exists.
  createEffect(() => {
    const tabs = { states: [...graphStates], current: untrack(currentGraphIndex) };
    const pruned = pruneTabs(tabs, graphExists);
    const index = settleIndex(pruned.states, pruned.current, graphExists);
    batch(() => {
      if (pruned.states.length !== graphStates.length)
        setGraphStates(
          reconcile(
            pruned.states.map((s) => unwrap(s)),
            { key: "id" },
          ),
        );
      if (index !== untrack(currentGraphIndex)) setCurrentGraphIndexSignal(index);
    });
  });
  createEffect(() => {
    const index = currentGraphIndex();
    const settled = settleIndex(graphStates, index, graphExists);
    if (settled !== index) setCurrentGraphIndexSignal(settled);
  });

  createEffect(() => storeSetting(GRAPH_STATES_KEY, unwrap(graphStatesSnapshot())));
  createEffect(() => storeSetting(CURRENT_GRAPH_INDEX_KEY, currentGraphIndex()));
  function graphStatesSnapshot() {
    // Read every field so the effect follows any change to the list.
    return graphStates.map((s) => ({
      id: s.id,
      translate: { x: s.translate.x, y: s.translate.y },
      scale: s.scale,
      selectedItemIds: s.selectedItemIds.map((item) => ({ type: item.type, id: item.id })),
    }));
  }

  const shown = createMemo(() => {
    const index = currentGraphIndex();
    const entry = graphStates[index];
    if (!entry) return undefined;
    const graph = core.project.graphs.get(entry.id);
    return graph ? { index, graph } : undefined;
  });

  const [bounds, setBounds] = createStore<EditorBounds>({ x: 0, y: 0, width: 0, height: 0 });
  let root: HTMLDivElement | undefined;
  const editorOrigin = () => {
    const rect = root?.getBoundingClientRect();
    return { x: rect?.left ?? 0, y: rect?.top ?? 0 };
  };

  // Saves follow the project's own "modified" events; the last one is written before the page goes.
  const stopModified = core.project.events.listen(() => save());
  const onHidden = () => {
    if (document.visibilityState === "hidden") save.flush();
  };
  onMount(() => {
    onCleanup(installShortcuts({ ctx, shown, canvasOrigin: () => ({ x: bounds.x, y: bounds.y }) }));
    document.addEventListener("visibilitychange", onHidden);
    window.addEventListener("pagehide", save.flush);
    // Escape ends a connection-assigning session or a pin drag, whatever has the focus.
    const onEscape = (event: KeyboardEvent) => {
      if (event.key === "Escape") dispatch(ctx, { type: "escape" });
    };
    window.addEventListener("keydown", onEscape);
    let unlistenClose: (() => void) | undefined;
    let ended = false;
    try {
      onCloseRequested(() => save.flush())
        .then((unlisten) => (ended ? unlisten() : (unlistenClose = unlisten)))
        .catch(() => undefined);
    } catch {
      // No host (a plain browser): there is no close hand-shake to join.
    }
    onCleanup(() => {
      ended = true;
      unlistenClose?.();
      window.removeEventListener("keydown", onEscape);
      document.removeEventListener("visibilitychange", onHidden);
      window.removeEventListener("pagehide", save.flush);
      stopModified();
      save.dispose();
    });
  });

  const queryClient = new QueryClient();

  const closeTab = (index: number) => {
    const next = removeTab({ states: graphStates.map((s) => unwrap(s)), current: currentGraphIndex() }, index);
    batch(() => {
      setGraphStates(reconcile(next.states, { key: "id" }));
      setCurrentGraphIndexSignal(next.current);
    });
  };

  const updateShown = (fn: (index: number) => void) => {
    const entry = shown();
    if (entry) fn(entry.index);
  };

  return (
    <QueryClientProvider client={queryClient}>
      <EditorContext.Provider value={ctx}>
        <div
          ref={root}
          class="relative flex h-full w-full flex-row overflow-hidden bg-neutral-900 text-neutral-100"
          data-testid="editor"
          data-editor-state={state.status}
          onContextMenu={(event) => {
            event.preventDefault();
            event.stopPropagation();
          }}
        >
          <Show when={leftState.open}>
            <LeftPanel />
          </Show>
          <div class="flex min-w-0 flex-1 flex-col">
            <Show when={shown()} fallback={<div class="flex flex-1 items-center justify-center text-neutral-400">No graph selected</div>}>
              {(entry) => (
                <>
                  <div class="flex h-8 shrink-0 flex-row overflow-x-auto border-b border-neutral-700 bg-neutral-900" role="tablist">
                    <For each={graphStates}>
                      {(tab, index) => (
                        <Show when={core.project.graphs.get(tab.id)}>
                          {(graph) => (
                            <div
                              role="tab"
                              aria-selected={index() === currentGraphIndex()}
                              data-testid="graph-tab"
                              class="flex cursor-pointer flex-row items-center gap-2 border-r border-neutral-700 px-3 text-sm"
                              classList={{ "bg-neutral-800": index() === currentGraphIndex() }}
                              onPointerDown={() => setCurrentGraphIndexSignal(index())}
                            >
                              <span>{(graph() as Graph).name}</span>
                              <button
                                type="button"
                                aria-label="Close tab"
                                class="text-neutral-400 hover:text-white"
                                onPointerDown={(event) => event.stopPropagation()}
                                onClick={() => closeTab(index())}
                              >
                                ×
                              </button>
                            </div>
                          )}
                        </Show>
                      )}
                    </For>
                  </div>
                  <div class="relative min-h-0 flex-1">
                    <Show when={entry().graph} keyed>
                      {(graph) => (
                        <GraphCanvas
                          graph={graph}
                          state={graphStates[entry().index]!}
                          onItemsSelected={(items) => updateShown((i) => setGraphStates(i, "selectedItemIds", items))}
                          onScaleChange={(scale) => updateShown((i) => setGraphStates(i, "scale", scale))}
                          onTranslateChange={(translate) => updateShown((i) => setGraphStates(i, "translate", translate))}
                          onBoundsChange={(p) => setBounds({ x: p.x, y: p.y })}
                          onSizeChange={(s) => setBounds({ width: s.width, height: s.height })}
                          onMouseDown={(event) => {
                            if (event.button !== 0) return;
                            batch(() => {
                              updateShown((i) => setGraphStates(i, "selectedItemIds", []));
                              setStateStore(reconcile({ status: "idle" }));
                            });
                          }}
                        />
                      )}
                    </Show>
                  </div>
                </>
              )}
            </Show>
          </div>
          <Show when={rightState.open}>
            <RightPanel />
          </Show>
          <NodeMenuHost editorOrigin={editorOrigin} canvasOrigin={() => ({ x: bounds.x, y: bounds.y })} />
        </div>
      </EditorContext.Provider>
    </QueryClientProvider>
  );
}
