// The panel side of the account toggles: the web service's credentials of one provider, the
// button that enables or disables one of them, and the line that tells why an action failed.
import { createSignal, Show, type Accessor } from "solid-js";
import type { Core, Credential } from "@kestrolune/engine";
import { AsyncButton, UiButton } from "@kestrolune/ui";
import type { AccountToggles } from "./accountToggles";
import type { ActionFailures } from "./actionFailures";

export interface ProviderCredentials {
  /** The provider's credentials once the web service has answered. */
  credentials: Accessor<Credential[] | undefined>;
  /** Why the web service could not list them. */
  failure: Accessor<unknown>;
}

/** Asks the web service once for its credentials and keeps the provider's. */
export function createProviderCredentials(core: Pick<Core, "getCredentials">, provider: string): ProviderCredentials {
  const [credentials, setCredentials] = createSignal<Credential[]>();
  const [failure, setFailure] = createSignal<unknown>();
  core.getCredentials().then(
    (list) => setCredentials(list.filter((credential) => credential.provider === provider)),
    (error: unknown) => setFailure(() => error),
  );
  return { credentials, failure };
}

/**
 * What an accounts list shows until the web service has answered: the rest of the panel needs
 * no service and is shown at once, while a service that is slow or cannot be reached may take
 * seconds to answer or to fail.
 */
export function AccountsWaiting(props: { credentials: ProviderCredentials; service: string }) {
  return (
    <Show when={props.credentials.credentials() === undefined && props.credentials.failure() === undefined}>
      <p class="text-sm text-muted-foreground" data-accounts-waiting>
        Asking Kestrolune Web for your {props.service} accounts...
      </p>
    </Show>
  );
}

/** The failure of a panel action, when there is one. */
export function FailureText(props: { text: string | undefined }) {
  return (
    <Show when={props.text}>
      <p role="alert" class="text-sm text-destructive">
        {props.text}
      </p>
    </Show>
  );
}

/** The failure key under which an account's enabling keeps its error. */
export const accountFailureKey = (id: string) => `account:${id}`;

/** "Disable" for an enabled account; otherwise "Enable", showing "Enabling..." while it runs. */
export function AccountToggleButton<Data>(props: { toggles: AccountToggles<Data>; id: string; failures: ActionFailures }) {
  return (
    <Show
      when={props.toggles.accounts.has(props.id)}
      fallback={
        <AsyncButton
          size="sm"
          loadingChildren="Enabling..."
          onClick={() => props.failures.attempt(accountFailureKey(props.id), () => props.toggles.enableAccount(props.id))}
        >
          Enable
        </AsyncButton>
      }
    >
      <UiButton size="sm" variant="outline" onClick={() => props.toggles.disableAccount(props.id)}>
        Disable
      </UiButton>
    </Show>
  );
}
