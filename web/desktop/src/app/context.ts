import { createContext, useContext } from "solid-js";
import type { ProjectPersistence } from "./projectPersistence";

/** Offered to the editor's views; the header reaches the same object directly. */
export const ProjectPersistenceContext = createContext<{ projectPersistence: ProjectPersistence }>();

export function useProjectPersistence(): ProjectPersistence | undefined {
  return useContext(ProjectPersistenceContext)?.projectPersistence;
}
