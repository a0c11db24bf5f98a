// One page WebSocket kept open to a stored URL: opened when the URL is set, closed when it
// changes or is cleared, and followed when it fails to open or closes by itself, so the state
// never claims a connection that is gone. A failed attempt is not repeated.
import { serviceUrl } from "@kestrolune/bridge";
import type { Option } from "@kestrolune/engine";
import { createEffect, onCleanup, type Accessor } from "solid-js";
import { createKeyedConnections, type ConnectionState } from "./connection/keyedConnections";
import { openPageSocket, type OpenSocket } from "./connection/pageSocket";
import { openWebSocketAttempt, type SocketTalk } from "./connection/webSocketAttempt";

export type WsState = ConnectionState<WebSocket>;

export interface UrlSocket extends Pick<SocketTalk, "opened" | "received"> {
  url: Accessor<Option<string>>;
  open?: OpenSocket;
  /** How long the socket may take to open; see attemptLimit. */
  limitMs?: number;
}

/** Runs for the life of the caller's root: one effect on the URL. Returns the socket's state. */
export function keepSocketOnUrl(link: UrlSocket): Accessor<WsState> {
  const open = link.open ?? openPageSocket;
  const connections = createKeyedConnections<string, WebSocket>({
    open: (url, attempt) => openWebSocketAttempt(open, serviceUrl(url), attempt, link),
    close: (ws) => ws.close(),
    limitMs: link.limitMs,
  });
  createEffect(() => {
    const url = link.url();
    if (url.isNone()) return;
    void connections.connect(url.value);
    onCleanup(() => connections.remove(url.value));
  });
  return () => {
    const url = link.url();
    return url.isSome() ? connections.state(url.value) : { type: "disconnected" };
  };
}
