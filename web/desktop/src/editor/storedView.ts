/** The local-storage keys of the editor's view state. */
export const GRAPH_STATES_KEY = "graph-states";
export const CURRENT_GRAPH_INDEX_KEY = "current-graph-index";
export const PROJECT_KEY = "project";

export function readStored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch (error) {
    console.error(`Could not store ${key}`, error);
  }
}
