import type { Core } from "@kestrolune/engine";
import { UiButton } from "@kestrolune/ui";
import { AccountArea } from "./AccountArea";
import { ConnectionsDialog } from "./ConnectionsDialog";
import { FolderOpenIcon, SaveIcon } from "./icons";
import type { ProjectPersistence } from "./projectPersistence";

export function Header(props: { core: Core; persistence: ProjectPersistence }) {
  return (
    <header class="flex h-12 shrink-0 items-center justify-between border-b px-2">
      <div class="flex flex-1 items-center gap-1">
        <ConnectionsDialog core={props.core} />
        <UiButton variant="ghost" size="icon" title="Save Project" onClick={(e) => void props.persistence.saveProject(e.shiftKey)}>
          <SaveIcon class="size-4" />
        </UiButton>
        <UiButton variant="ghost" size="icon" title="Load Project" onClick={() => void props.persistence.loadProject()}>
          <FolderOpenIcon class="size-4" />
        </UiButton>
      </div>
      <span class="text-sm font-medium" data-testid="project-name">
        {props.core.project.name}
      </span>
      <div class="flex flex-1 justify-end">
        <AccountArea />
      </div>
    </header>
  );
}
