// The "Stream Deck WebSocket" panel: a form to start the server, or its state and a stop button.
import { SubmitForm, UiButton } from "@kestrolune/ui";
import { Match, Show, Switch } from "solid-js";
import type { StreamDeckContext } from "./context";

export default function StreamDeckSettings(props: StreamDeckContext) {
  const running = () => {
    const state = props.state();
    return state.type === "Running" ? state : undefined;
  };
  return (
    <Switch>
      <Match when={running()}>
        {(state) => (
          <div class="flex flex-col items-start gap-2">
            <p>WebSocket server running</p>
            <p>{state().connected() ? "Stream Deck connected" : "No Stream Deck connected"}</p>
            <UiButton variant="destructive" onClick={() => void state().stop()}>
              Stop Server
            </UiButton>
          </div>
        )}
      </Match>
      <Match when={!running()}>
        <div class="flex flex-col gap-2">
          <Show when={props.failure()}>
            {(failure) => (
              <p role="alert" class="text-destructive">
                {failure()}
              </p>
            )}
          </Show>
          <SubmitForm
            type="number"
            min={0}
            max={65535}
            initialValue={1880}
            submitLabel="Start Server"
            submittingLabel="Starting Server..."
            submitting={props.state().type === "Starting"}
            onSubmit={(port) => props.startServer(port)}
          />
        </div>
      </Match>
    </Switch>
  );
}
