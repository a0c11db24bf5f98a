import { onCleanup } from "solid-js";
import type { Core } from "@kestrolune/engine";
import { createAutosave } from "./autosave";

/**
 * Stands where the graph editor goes until it is available: shows which project is loaded, so
 * the application around it can be used and checked.
 */
export function EditorMount(props: { core: Core; environment: "custom" }) {
  // The editor's own save request takes this over once it is mounted here.
  const autosave = createAutosave(props.core, localStorage);
  const stop = props.core.project.events.listen(() => autosave.save());
  onCleanup(() => {
    stop();
    autosave.dispose();
  });
  return (
    <div class="flex h-full w-full items-center justify-center text-muted-foreground" data-testid="editor-placeholder" data-environment={props.environment}>
      {props.core.project.graphs.size} graph(s)
    </div>
  );
}
