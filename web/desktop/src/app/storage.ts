/** The part of the page's local storage the application uses; injected so the logic runs in tests. */
export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export const projectKey = "project";
export const currentProjectUrlKey = "currentProjectUrl";
export const unreadableProjectKeyPrefix = "project-unreadable-";

/** The remembered project file path, or null when none is stored or the stored text is not a path. */
export function readCurrentProjectUrl(store: KeyValueStore): string | null {
  const text = store.getItem(currentProjectUrlKey);
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === "string" ? value : null;
  } catch {
    return null;
  }
}

export function writeCurrentProjectUrl(store: KeyValueStore, url: string | null): void {
  if (url === null) store.removeItem(currentProjectUrlKey);
  else store.setItem(currentProjectUrlKey, JSON.stringify(url));
}
