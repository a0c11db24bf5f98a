import { newGraphState, type GraphState } from "./graphState";

export interface Tabs {
  states: GraphState[];
  current: number;
}

/**
 * The index of the shown tab: the current one when its graph exists, else the nearest one before
 * it, stepping back until one is found or index 0 is reached.
 */
export function settleIndex(states: readonly GraphState[], current: number, graphExists: (id: number) => boolean): number {
  let index = Math.max(0, current);
  for (;;) {
    const entry = states[index];
    if ((entry && graphExists(entry.id)) || index === 0) return index;
    index = Math.max(0, index - 1);
  }
}

/**
 * Removes one tab. A removal before the shown tab shifts the index so the same graph stays shown;
 * removing the shown tab shows the one that takes its place (or the one before, if it was last).
 */
export function removeTab(tabs: Tabs, index: number): Tabs {
  if (index < 0 || index >= tabs.states.length) return tabs;
  const states = tabs.states.filter((_, i) => i !== index);
  let current = tabs.current;
  if (index < current) current -= 1;
  if (current >= states.length) current = Math.max(0, states.length - 1);
  return { states, current };
}

/** Drops every tab whose graph is gone, keeping the shown graph shown when it still exists. */
export function pruneTabs(tabs: Tabs, graphExists: (id: number) => boolean): Tabs {
  let result = tabs;
  for (let index = tabs.states.length - 1; index >= 0; index--) {
    if (!graphExists(tabs.states[index]!.id)) result = removeTab(result, index);
  }
  return result;
}

/** Shows a graph's tab, appending a new one when the graph has none. */
export function openGraph(tabs: Tabs, graphId: number): Tabs {
  const index = tabs.states.findIndex((state) => state.id === graphId);
  if (index >= 0) return { states: tabs.states, current: index };
  const states = [...tabs.states, newGraphState(graphId)];
  return { states, current: states.length - 1 };
}

/** At mount an empty tab list opens the project's first graph, if there is one. */
export function initialTabs(tabs: Tabs, firstGraphId: number | undefined): Tabs {
  if (tabs.states.length > 0 || firstGraphId === undefined) return tabs;
  return { states: [newGraphState(firstGraphId)], current: tabs.current };
}
