// The OpenAi package's panel: the key form while there is no client, else "Disconnect".
import { None, Some } from "@kestrolune/engine";
import { SubmitForm, UiButton } from "@kestrolune/ui";
import { Show } from "solid-js";
import type { OpenAiContext } from "./context";

export default function OpenAiSettings(props: OpenAiContext) {
  return (
    <section class="flex flex-col gap-2">
      <h3 class="font-semibold">Open AI API</h3>
      <Show
        when={props.state().isSome()}
        fallback={
          <SubmitForm
            type="password"
            placeholder="Open AI Key"
            initialValue={props.key().unwrapOr("")}
            submitLabel="Submit"
            onSubmit={(text) => props.setKey(Some(text))}
          />
        }
      >
        <div>
          <UiButton onClick={() => props.setKey(None)}>Disconnect</UiButton>
        </div>
      </Show>
    </section>
  );
}
