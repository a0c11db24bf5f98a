import { Badge } from "@kobalte/core/badge";
import { Show } from "solid-js";
import { classNames } from "../kit/classNames";
import { connectionStateText, shownReason, type ConnectionState } from "./connectionState";

export interface ConnectionStateLabelProps {
  state: ConnectionState;
  /** Why the connection is down (e.g. the URL was refused), shown after "Disconnected" when known. */
  reason?: string;
  class?: string;
}

/** "Connected", "Connecting" or "Disconnected" (with its reason), announced to screen readers as it changes. */
export function ConnectionStateLabel(props: ConnectionStateLabelProps) {
  const reason = () => shownReason(props.state, props.reason);
  return (
    <Badge class={classNames("inline", props.class)} data-state={props.state}>
      {connectionStateText(props.state)}
      <Show when={reason()}>
        {(text) => (
          <>
            {" "}
            <span class="text-muted-foreground">({text()})</span>
          </>
        )}
      </Show>
    </Badge>
  );
}
