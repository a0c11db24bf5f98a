// The package's panel in the Connections dialog: the socket token and the OAuth sign-in.
import { Match, Show, Switch } from "solid-js";
import { None, Some } from "@kestrolune/engine";
import { AsyncButton, ConnectionStateLabel, SubmitForm, UiButton, WebServiceFailure } from "@kestrolune/ui";
import type { StreamlabsContext } from "./context";

function SocketSection(props: StreamlabsContext) {
  const state = () => props.auth.state();
  return (
    <section class="flex flex-col gap-2">
      <h3 class="font-semibold">Socket API</h3>
      <Switch>
        <Match when={state().type === "disconnected"}>
          <Show when={state().reason}>
            <ConnectionStateLabel state="disconnected" reason={state().reason} />
          </Show>
          <SubmitForm
            type="password"
            placeholder="Socket API Key"
            submitLabel="Submit"
            onSubmit={(token) => props.auth.setToken(Some(token))}
          />
        </Match>
        <Match when={state().type === "connected"}>
          <UiButton class="self-start" onClick={() => props.auth.setToken(None)}>
            Disconnect
          </UiButton>
        </Match>
        <Match when={state().type === "connecting"}>
          <p>Loading...</p>
        </Match>
      </Switch>
    </section>
  );
}

function OAuthSection(props: StreamlabsContext) {
  return (
    <section class="flex flex-col gap-2">
      <h3 class="font-semibold">OAuth</h3>
      <Show
        when={props.auth.userToken().isSome()}
        fallback={
          <Show
            when={props.auth.signingIn()}
            fallback={
              <>
                <AsyncButton class="self-start" onClick={() => props.auth.signIn()}>
                  Login
                </AsyncButton>
                <p class="text-sm text-muted-foreground">Login may not work without approval of project maintainer</p>
                <WebServiceFailure error={props.auth.signInFailure()} />
              </>
            }
          >
            <div class="flex items-center gap-2">
              <p>Logging in...</p>
              <UiButton variant="outline" onClick={() => props.auth.cancelSignIn()}>
                Cancel
              </UiButton>
            </div>
          </Show>
        }
      >
        <div class="flex items-center gap-2">
          <p data-testid="streamlabs-user">
            <Show when={props.auth.user()} fallback="Authenticating...">
              {(user) => <>Logged in as {user().display_name}</>}
            </Show>
          </p>
          <UiButton variant="outline" onClick={() => props.auth.setUserToken(None)}>
            Log Out
          </UiButton>
        </div>
      </Show>
    </section>
  );
}

export default function StreamlabsSettings(props: StreamlabsContext) {
  return (
    <div class="flex flex-col gap-4">
      <SocketSection {...props} />
      <OAuthSection {...props} />
    </div>
  );
}
