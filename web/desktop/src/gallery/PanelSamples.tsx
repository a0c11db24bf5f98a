import { createSignal } from "solid-js";
import {
  ConnectionStateLabel,
  ItemTable,
  SubmitForm,
  Tooltip,
  TooltipContent,
  TooltipTrigger,
  UiButton,
  type ConnectionState,
} from "@kestrolune/ui";

interface SampleConnection {
  url: string;
  state: ConnectionState;
  reason?: string;
}

/** The parts a package's settings panel is built from, as a list of connections with an add form. */
export function PanelSamples() {
  const [connections, setConnections] = createSignal<SampleConnection[]>([
    { url: "ws://127.0.0.1:8001", state: "connected" },
    { url: "ws://127.0.0.1:8002", state: "connecting" },
    { url: "wss://example.invalid", state: "disconnected", reason: "The URL was refused" },
  ]);
  const remove = (url: string) => setConnections((list) => list.filter((c) => c.url !== url));
  const add = (url: string) =>
    new Promise<void>((resolve) =>
      setTimeout(() => {
        setConnections((list) => [...list, { url, state: "connecting" }]);
        resolve();
      }, 1000),
    );

  return (
    <div class="flex max-w-xl flex-col gap-3" data-testid="panel-samples">
      <ItemTable headings={["IP Address", "State", ""]} items={connections()}>
        {(connection) => [
          connection.url,
          <ConnectionStateLabel state={connection.state} reason={connection.reason} />,
          <Tooltip>
            <TooltipTrigger as={UiButton} variant="destructive" onClick={() => remove(connection.url)}>
              Remove
            </TooltipTrigger>
            <TooltipContent>Closes the connection and forgets the URL</TooltipContent>
          </Tooltip>,
        ]}
      </ItemTable>
      <SubmitForm
        placeholder="WebSocket URL"
        required
        afterSubmit="empty"
        submitLabel="Add WebSocket"
        submittingLabel="Adding..."
        onSubmit={add}
      />
    </div>
  );
}
