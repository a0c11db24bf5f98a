// One page WebSocket kept open to a stored URL: opened when the URL is set, closed when it
// changes or is cleared, and followed when it fails to open or closes by itself, so the state
// never claims a connection that is gone.
import { serviceUrl } from "@kestrolune/bridge";
import type { Option } from "@kestrolune/engine";
import type { SocketConnectionState } from "@kestrolune/ui";
import { createEffect, onCleanup, type Accessor } from "solid-js";
import { attemptDeadline } from "./attemptLimit";
import { refusedUrlText } from "./refusedUrl";

export type WsState = SocketConnectionState<WebSocket>;

export type OpenSocket = (url: string) => WebSocket;

export const openPageSocket: OpenSocket = (url) => new WebSocket(url);

export const couldNotConnect = "Could not connect";
export const connectionClosed = "The connection closed";

export interface UrlSocket {
  url: Accessor<Option<string>>;
  state: Accessor<WsState>;
  setState: (state: WsState) => void;
  open?: OpenSocket;
  /** How long the socket may take to open; see attemptLimit. */
  limitMs?: number;
  /** The socket has opened and the state is connected. */
  opened?: (ws: WebSocket) => void;
  received?: (data: unknown, ws: WebSocket) => void;
}

/** Runs for the life of the caller's root: one effect on the URL. */
export function keepSocketOnUrl(link: UrlSocket): void {
  const open = link.open ?? openPageSocket;
  createEffect(() => {
    const url = link.url();
    if (url.isNone()) return;
    let ws: WebSocket;
    try {
      ws = open(serviceUrl(url.value));
    } catch (error) {
      // A URL the page's WebSocket refuses, such as one without a scheme.
      link.setState({ type: "disconnected", reason: refusedUrlText(error) });
      return;
    }
    // Handlers act only while the state is still this socket's: a late event of a replaced socket changes nothing.
    const own = () => {
      const state = link.state();
      return state.type !== "disconnected" && state.ws === ws;
    };
    let wasOpen = false;
    const down = (reason: string) => {
      deadline.clear();
      if (own()) link.setState({ type: "disconnected", reason });
    };
    // A peer that never completes the opening handshake fails the attempt.
    const deadline = attemptDeadline((error) => {
      down(error.message);
      ws.close();
    }, link.limitMs);
    ws.addEventListener("open", () => {
      deadline.clear();
      if (!own()) return;
      wasOpen = true;
      link.setState({ type: "connected", ws });
      link.opened?.(ws);
    });
    ws.addEventListener("message", (event: MessageEvent) => {
      if (own()) link.received?.(event.data, ws);
    });
    ws.addEventListener("error", () => down(wasOpen ? connectionClosed : couldNotConnect));
    ws.addEventListener("close", (event: CloseEvent) => {
      const why = event.reason ? `: ${event.reason}` : "";
      down(`${wasOpen ? connectionClosed : couldNotConnect}${why}`);
    });
    link.setState({ type: "connecting", ws });
    onCleanup(() => {
      deadline.clear();
      link.setState({ type: "disconnected" });
      ws.close();
    });
  });
}
