import { Show } from "solid-js";
import { WebServiceUnreachable } from "@kestrolune/engine";
import { UrlText } from "./UrlText";

/** What the user is told wherever something needs the web service and it gave no reply. */
export function WebServiceUnreachableNotice(props: { error: WebServiceUnreachable }) {
  return (
    <div role="alert" class="flex flex-col gap-1 text-sm" data-web-service-unreachable>
      <p>
        The application's web service at <UrlText class="font-medium" url={props.error.baseUrl} /> cannot be reached. Twitch and Discord
        accounts come from it, so none can be listed or used until it can be reached.
      </p>
      <details class="text-muted-foreground">
        <summary class="cursor-pointer select-none">Details</summary>
        <p class="break-all font-mono text-xs">{props.error.detail}</p>
      </details>
    </div>
  );
}

/**
 * A failed request to the web service: the notice above when it gave no reply, otherwise the
 * error's own text.
 */
export function WebServiceFailure(props: { error: unknown }) {
  const unreachable = () => (props.error instanceof WebServiceUnreachable ? props.error : undefined);
  return (
    <Show when={props.error !== undefined}>
      <Show
        when={unreachable()}
        fallback={
          <p role="alert" class="text-sm text-destructive">
            {props.error instanceof Error ? props.error.message : String(props.error)}
          </p>
        }
      >
        {(error) => <WebServiceUnreachableNotice error={error()} />}
      </Show>
    </Show>
  );
}
