// The settings panel of a package with one socket to a URL the user enters: the form while
// disconnected (with the reason the last attempt failed, if any), "Loading..." while connecting,
// and a "Disconnect" button while connected.
import { None, Some, type Option } from "@kestrolune/engine";
import { ConnectionStateLabel, connectionReason, SubmitForm, UiButton } from "@kestrolune/ui";
import { Match, Show, Switch, type Accessor } from "solid-js";
import type { WsState } from "./urlSocket";

export interface SocketUrlPanelProps {
  placeholder: string;
  state: Accessor<WsState>;
  setUrl: (url: Option<string>) => unknown;
}

export function SocketUrlPanel(props: SocketUrlPanelProps) {
  return (
    <section class="flex flex-col gap-2">
      <h3 class="font-semibold">Socket API</h3>
      <Switch>
        <Match when={props.state().type === "disconnected"}>
          <Show when={connectionReason(props.state())}>{(reason) => <ConnectionStateLabel state="disconnected" reason={reason()} />}</Show>
          <SubmitForm placeholder={props.placeholder} submitLabel="Submit" onSubmit={(text) => props.setUrl(Some(text))} />
        </Match>
        <Match when={props.state().type === "connecting"}>
          <p>Loading...</p>
        </Match>
        <Match when={props.state().type === "connected"}>
          <div>
            <UiButton onClick={() => props.setUrl(None)}>Disconnect</UiButton>
          </div>
        </Match>
      </Switch>
    </section>
  );
}
