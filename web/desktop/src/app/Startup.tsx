import { createResource, Show } from "solid-js";
import toast from "solid-toast";
import type { Core, KeyValueStore } from "@kestrolune/engine";
import { EditorMount } from "./EditorMount";
import type { ProjectPersistence } from "./projectPersistence";
import { projectReadNotesMessage } from "./projectFileMessage";
import { loadStoredProject } from "./startupProject";

/** Loads the autosaved project once, then shows a fresh editor for every project the core holds. */
export function Startup(props: { core: Core; persistence: ProjectPersistence; store: KeyValueStore }) {
  const [loaded] = createResource(async () => {
    const outcome = await loadStoredProject(props.core, props.store);
    if (outcome.kind === "loaded" && outcome.notes.length > 0) {
      toast(projectReadNotesMessage("The saved project", outcome.notes), { duration: 15000 });
    } else if (outcome.kind === "none") {
      props.persistence.forgetUrl();
    } else if (outcome.kind === "rescued") {
      props.persistence.forgetUrl();
      console.error(outcome.error);
      toast.error(
        `The saved project could not be read, so an empty project was started. Its text is kept in storage under "${outcome.key}".`,
        {
          duration: 15000,
        },
      );
    } else if (outcome.kind === "unrescuable") {
      console.error(outcome.error);
      toast.error("The saved project could not be read nor set aside; saving is off so it is not overwritten.", { duration: 15000 });
    }
    return true;
  });
  // Every project after the first one shown replaced another (opened or pasted).
  let shownProjects = 0;
  return (
    <Show when={loaded()}>
      <Show when={props.core.project} keyed>
        {(_project) => {
          const replaced = shownProjects++ > 0;
          return <EditorMount core={props.core} environment="custom" replacedProject={replaced} />;
        }}
      </Show>
    </Show>
  );
}
