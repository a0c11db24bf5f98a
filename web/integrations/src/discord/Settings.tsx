// The Discord panel in the Connections dialog: bots by typed token with their gateway
// connections, then the web service's Discord accounts to enable.
import { Show } from "solid-js";
import { AsyncButton, ConnectionStateLabel, ItemTable, SubmitForm, UiButton, WebServiceFailure } from "@kestrolune/ui";
import { accountFailureKey, AccountsWaiting, AccountToggleButton, createProviderCredentials, FailureText } from "../shared/AccountToggle";
import { createActionFailures } from "../shared/actionFailures";
import type { DiscordContext } from "./context";
import type { Bot } from "./records";

export default function DiscordSettings(props: DiscordContext) {
  const failures = createActionFailures();
  const loadedBots = () =>
    [...props.auth.bots.values()].flatMap((loaded) => {
      const bot = loaded();
      return bot ? [bot] : [];
    });

  // Only the OAuth section waits on the web service; the bots need none.
  const providerCredentials = createProviderCredentials(props.core, "discord");
  const { credentials, failure: credentialsFailure } = providerCredentials;

  const gatewayLine = (bot: Bot) => {
    const connected = () => props.gateway.connections.socket(bot.data.id) !== undefined;
    return (
      <div class="flex flex-row items-center gap-2 text-sm">
        <span>
          Gateway{" "}
          <ConnectionStateLabel state={connected() ? "connected" : "disconnected"} reason={failures.failure(`gateway:${bot.data.id}`)} />
        </span>
        <Show
          when={connected()}
          fallback={
            <AsyncButton
              size="sm"
              variant="outline"
              loadingChildren="Connecting..."
              onClick={() => failures.attempt(`gateway:${bot.data.id}`, () => props.gateway.connectSocket(bot))}
            >
              Connect
            </AsyncButton>
          }
        >
          <UiButton size="sm" variant="outline" onClick={() => props.gateway.disconnectSocket(bot.data.id)}>
            Disconnect
          </UiButton>
        </Show>
      </div>
    );
  };

  return (
    <div class="flex flex-col gap-4">
      <section class="flex flex-col gap-2">
        <h3 class="font-semibold">Bot</h3>
        {/* addBot is not awaited: the form stays usable while a token loads. */}
        <SubmitForm
          type="password"
          placeholder="Bot Token"
          submitLabel="Submit"
          onSubmit={(token) => void failures.attempt("bot-form", () => props.auth.addBot(token))}
        />
        <FailureText text={failures.failure("bot-form")} />
        <ItemTable headings={["Bot", ""]} items={loadedBots()}>
          {(bot) => [
            <div class="flex flex-col gap-1">
              <span class="text-lg font-medium">{bot.data.username}</span>
              {gatewayLine(bot)}
            </div>,
            <UiButton size="sm" variant="destructive" onClick={() => props.auth.removeBot(bot.token)}>
              Log Out
            </UiButton>,
          ]}
        </ItemTable>
      </section>
      <section class="flex flex-col gap-2">
        <h3 class="font-semibold">OAuth</h3>
        <AccountsWaiting credentials={providerCredentials} service="Discord" />
        <WebServiceFailure error={credentialsFailure()} />
        <ItemTable headings={["Account", ""]} items={credentials() ?? []}>
          {(credential) => [
            <div class="flex flex-col gap-1">
              <span>{credential.displayName}</span>
              <FailureText text={failures.failure(accountFailureKey(credential.id))} />
            </div>,
            <AccountToggleButton toggles={props.auth} id={credential.id} failures={failures} />,
          ]}
        </ItemTable>
      </section>
    </div>
  );
}
