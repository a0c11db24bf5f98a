// The "WebSocket Server" panel: the listed ports with their client counts, and a form to start one.
import { ItemTable, SubmitForm, UiButton } from "@kestrolune/ui";
import { Show } from "solid-js";
import type { WebSocketServerContext } from "./context";

export default function WebSocketServerSettings(props: WebSocketServerContext) {
  const ports = () => [...props.websockets.keys()];
  return (
    <div class="flex flex-col gap-4">
      <ItemTable headings={["Port", "Clients", ""]} items={ports()}>
        {(port) => {
          const record = () => props.websockets.get(port);
          return [
            <span>{port}</span>,
            <Show when={record()?.failure()} fallback={<span>{record()?.connections.size ?? 0} Connections</span>}>
              {(failure) => (
                <span role="alert" class="text-destructive">
                  {failure()}
                </span>
              )}
            </Show>,
            <UiButton variant="destructive" onClick={() => props.stopServer(port)}>
              Remove
            </UiButton>,
          ];
        }}
      </ItemTable>
      <SubmitForm
        type="number"
        min={0}
        max={65535}
        initialValue={1890}
        submitLabel="Start Server"
        onSubmit={(port) => props.startServer(port)}
      />
    </div>
  );
}
