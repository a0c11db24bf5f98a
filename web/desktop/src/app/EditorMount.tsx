import type { Core } from "@kestrolune/engine";

/**
 * Stands where the graph editor goes until it is available: shows which project is loaded, so
 * the application around it can be used and checked.
 */
export function EditorMount(props: { core: Core; environment: "custom" }) {
  return (
    <div class="flex h-full w-full items-center justify-center text-muted-foreground" data-testid="editor-placeholder" data-environment={props.environment}>
      {props.core.project.graphs.size} graph(s)
    </div>
  );
}
