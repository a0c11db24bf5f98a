// The chat library's socket, opened through the page's socket opener rather than the library's
// own, one at a time. The library binds every socket to the one client and cannot tell an old
// socket from the current one, so only the socket it holds reaches it: a retired socket's late
// open, lines or close never touch the client or the connection after it.
import type { tmi } from "../shared/connection/clientLibraries";
import type { OpenSocket } from "../shared/connection/pageSocket";

/** What this module reaches of the library's client beyond its typed surface. */
interface ClientInternals {
  ws: WebSocket | null;
  reason: string;
  pingLoop?: ReturnType<typeof setInterval>;
  pingTimeout?: ReturnType<typeof setTimeout>;
  connect(): Promise<[string, number]>;
  _onOpen(): void;
  _onMessage(event: MessageEvent): void;
  _onError(): void;
  _onClose(): void;
}

export interface ChatSocketEvents {
  /** A frame of the socket, before the library reads it. */
  received(data: unknown): void;
  /** The socket closed or failed by itself, after the library saw it; `reason` is the library's. */
  ended(reason: string): void;
}

export interface ChatSockets {
  /** Opens a socket for the client to speak on; throws when the page refuses the URL. */
  open(url: string, events: ChatSocketEvents): WebSocket;
  /** Takes the client's socket away from it and closes it; its events reach nobody. */
  retire(): void;
  /** The socket the client speaks on, if any. */
  held(): WebSocket | null;
}

export function chatSockets(client: tmi.Client, openSocket: OpenSocket): ChatSockets {
  const internals = client as unknown as ClientInternals;
  // The library answers a RECONNECT by closing and calling connect on its own timer; the close
  // already reaches the keyed connections, which decide when to open again.
  internals.connect = () => Promise.resolve(["", 0]);

  return {
    open(url, events) {
      const ws = openSocket(url, "irc");
      internals.ws = ws;
      const held = () => internals.ws === ws;
      ws.addEventListener("open", () => {
        if (held()) internals._onOpen();
      });
      ws.addEventListener("message", (event: MessageEvent) => {
        if (!held()) return;
        events.received(event.data);
        internals._onMessage(event);
      });
      const end = (libraryEnd: () => void) => () => {
        if (!held()) return;
        libraryEnd();
        // The library lets go of the socket as it reports the end.
        internals.ws = null;
        events.ended(internals.reason);
      };
      ws.addEventListener(
        "error",
        end(() => internals._onError()),
      );
      ws.addEventListener(
        "close",
        end(() => internals._onClose()),
      );
      return ws;
    },
    retire() {
      const ws = internals.ws;
      if (ws === null) return;
      internals.ws = null;
      clearInterval(internals.pingLoop);
      clearTimeout(internals.pingTimeout);
      ws.close();
    },
    held: () => internals.ws,
  };
}
