// The Twitch Events panel in the Connections dialog: the web service's Twitch credentials to
// enable, and for each loaded account its EventSub and chat connections.
import { Show } from "solid-js";
import { serviceUrl, Shell } from "@kestrolune/bridge";
import { webServiceUrl } from "@kestrolune/engine";
import {
  AsyncButton,
  ConnectionStateLabel,
  ItemTable,
  Tooltip,
  TooltipContent,
  TooltipTrigger,
  UiButton,
  UrlText,
  WebServiceFailure,
} from "@kestrolune/ui";
import { accountFailureKey, AccountsWaiting, AccountToggleButton, createProviderCredentials, FailureText } from "../shared/AccountToggle";
import { createActionFailures, type ActionFailures } from "../shared/actionFailures";
import type { TwitchContext } from "./context";
import type { TwitchAccount } from "./records";

/** "EventSub Connected" / "EventSub Disconnected" (with why a session ended) and the button that changes it. */
function EventSubLine(props: { ctx: TwitchContext; account: TwitchAccount; failures: ActionFailures }) {
  const id = () => props.account.data.id;
  const connected = () => props.ctx.eventSub.sockets.has(id());
  const reason = () => props.failures.failure(`eventsub:${id()}`) ?? props.ctx.eventSub.status(id()).reason;
  return (
    <div class="flex flex-row items-center gap-2 text-sm">
      <span>
        EventSub <ConnectionStateLabel state={connected() ? "connected" : "disconnected"} reason={reason()} />
      </span>
      <Show
        when={connected()}
        fallback={
          <AsyncButton
            size="sm"
            variant="outline"
            loadingChildren="Connecting..."
            onClick={() => props.failures.attempt(`eventsub:${id()}`, () => props.ctx.eventSub.enable(id()))}
          >
            Connect
          </AsyncButton>
        }
      >
        <UiButton size="sm" variant="outline" onClick={() => props.ctx.eventSub.disable(id())}>
          Disconnect
        </UiButton>
      </Show>
    </div>
  );
}

/**
 * "Chat Connected" / "Chat Disconnected" with the button that changes it; while retries go on,
 * "Disconnect" is offered beside "Connect" and stops them.
 */
function ChatLine(props: { ctx: TwitchContext; account: TwitchAccount; failures: ActionFailures }) {
  const id = () => props.account.data.id;
  const connected = () => props.ctx.chat.clients.get(id())?.status === "connected";
  /** Remembers the choice for the next start, then connects or disconnects; a failure shows on the line. */
  const choose = (chat: boolean) =>
    props.failures.attempt(`chat:${id()}`, () => {
      props.ctx.persisted[1](id(), { chat });
      return chat ? props.ctx.chat.connectClient(props.account) : props.ctx.chat.disconnectClient(props.account);
    });
  return (
    <div class="flex flex-row items-center gap-2 text-sm">
      <span>
        Chat <ConnectionStateLabel state={connected() ? "connected" : "disconnected"} reason={props.failures.failure(`chat:${id()}`)} />
      </span>
      <Show when={!connected()}>
        <AsyncButton size="sm" variant="outline" loadingChildren="Connecting..." onClick={() => choose(true)}>
          Connect
        </AsyncButton>
      </Show>
      <Show when={connected() || props.ctx.chat.retrying(id())}>
        <AsyncButton size="sm" variant="outline" loadingChildren="Disconnecting..." onClick={() => choose(false)}>
          Disconnect
        </AsyncButton>
      </Show>
    </div>
  );
}

export default function TwitchSettings(props: TwitchContext) {
  const failures = createActionFailures();
  const providerCredentials = createProviderCredentials(props.core, "twitch");
  const { credentials, failure: credentialsFailure } = providerCredentials;
  const loaded = (id: string) => props.auth.accounts.get(id)?.();
  // The web service's own page, opened in the system browser like the account menu's link. Its
  // address is shown too, so it can be typed into a browser when the link cannot open one.
  const credentialsPage = `${serviceUrl(webServiceUrl)}/credentials`;
  const openCredentialsPage = () => void Shell.open(credentialsPage);

  return (
    <div class="flex flex-col gap-4">
      <AccountsWaiting credentials={providerCredentials} service="Twitch" />
      <WebServiceFailure error={credentialsFailure()} />
      <ItemTable headings={["Account", ""]} items={credentials() ?? []}>
        {(credential) => [
          <div class="flex flex-col gap-1">
            <Tooltip>
              <TooltipTrigger as="span" class="font-medium">
                {credential.displayName}
              </TooltipTrigger>
              <TooltipContent />
            </Tooltip>
            <Show when={loaded(credential.id)}>
              {(account) => (
                <>
                  <EventSubLine ctx={props} account={account()} failures={failures} />
                  <ChatLine ctx={props} account={account()} failures={failures} />
                </>
              )}
            </Show>
            <FailureText text={failures.failure(accountFailureKey(credential.id))} />
          </div>,
          <AccountToggleButton toggles={props.auth} id={credential.id} failures={failures} />,
        ]}
      </ItemTable>
      <p class="text-sm" data-more-accounts>
        Access more accounts by{" "}
        <UiButton variant="link" size="icon" class="p-0" onClick={openCredentialsPage}>
          adding credentials
        </UiButton>{" "}
        in Kestrolune Web, on its credentials page (<UrlText url={credentialsPage} />
        ).
      </p>
    </div>
  );
}
