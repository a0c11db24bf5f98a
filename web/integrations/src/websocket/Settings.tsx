// The "Websocket" panel: the listed URLs with their state, and a form to add one.
import { ConnectionStateLabel, connectionReason, ItemTable, SubmitForm, UiButton } from "@kestrolune/ui";
import { createMemo, Show } from "solid-js";
import type { WebsocketContext } from "./context";
import { hiddenRowsText, panelRows } from "../shared/panelRows";

export default function WebsocketSettings(props: WebsocketContext) {
  const rows = createMemo(() => panelRows(props.websockets));
  return (
    <div class="flex flex-col gap-4">
      <ItemTable headings={["IP Address", "State", ""]} items={rows().shown}>
        {(url) => {
          const record = () => props.websockets.get(url);
          return [
            <span class="break-all">{url}</span>,
            <span class="flex flex-row items-center gap-2">
              <ConnectionStateLabel state={record()?.type ?? "disconnected"} reason={reasonOf(record())} />
              <Show when={record()?.type === "disconnected"}>
                <UiButton variant="outline" onClick={() => props.addWebsocket(url)}>
                  Connect
                </UiButton>
              </Show>
            </span>,
            <UiButton variant="destructive" onClick={() => props.removeWebsocket(url)}>
              Remove
            </UiButton>,
          ];
        }}
      </ItemTable>
      <Show when={hiddenRowsText(rows())}>{(text) => <p class="text-sm text-muted-foreground">{text()}</p>}</Show>
      <SubmitForm placeholder="WebSocket URL" submitLabel="Add WebSocket" afterSubmit="empty" onSubmit={(url) => props.addWebsocket(url)} />
    </div>
  );
}

function reasonOf(record: ReturnType<WebsocketContext["websockets"]["get"]>): string | undefined {
  return record === undefined ? undefined : connectionReason(record);
}
