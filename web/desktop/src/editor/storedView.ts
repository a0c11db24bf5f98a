/** The local-storage keys of the editor's view state. */
export const GRAPH_STATES_KEY = "graph-states";
export const CURRENT_GRAPH_INDEX_KEY = "current-graph-index";
