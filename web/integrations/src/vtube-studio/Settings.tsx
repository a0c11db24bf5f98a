// The package's panel in the Connections dialog: the instances with their state, and a form
// that adds one.
import { Show } from "solid-js";
import { ConnectionStateLabel, connectionReason, ItemTable, SubmitForm, UiButton } from "@kestrolune/ui";
import type { VTubeStudioContext } from "./context";
import { vtubeStudioDefaultUrl } from "./endpoints";

export default function VTubeStudioSettings(props: VTubeStudioContext) {
  return (
    <div class="flex flex-col gap-4">
      <ItemTable headings={["IP Address", "State", ""]} items={[...props.instances.keys()]}>
        {(url) => {
          const instance = () => props.instances.get(url);
          return [
            <span data-testid="vts-url">{url}</span>,
            <Show when={instance()}>
              {(current) => (
                <div class="flex items-center gap-2">
                  <ConnectionStateLabel state={current().type} reason={connectionReason(current())} />
                  <Show when={current().type === "disconnected"}>
                    {/* Keeps the stored token, so VTube Studio does not ask the user again. */}
                    <UiButton variant="outline" onClick={() => props.addInstance(url)}>
                      Connect
                    </UiButton>
                  </Show>
                </div>
              )}
            </Show>,
            <UiButton variant="destructive" onClick={() => props.removeInstance(url)}>
              Remove
            </UiButton>,
          ];
        }}
      </ItemTable>
      <SubmitForm
        placeholder="URL"
        required
        initialValue={vtubeStudioDefaultUrl}
        afterSubmit="reset"
        submitLabel="Connect"
        submittingLabel="Connecting..."
        onSubmit={(url) => props.addInstance(url)}
      />
    </div>
  );
}
