// The EventSub sockets of the enabled accounts. Not built yet: the start-up sequence and the
// panel already call these, and they connect nothing until the EventSub connection is written.
import { ReactiveMap } from "@solid-primitives/map";
import type { HelixClient } from "./helixClient";
import type { TwitchAuth } from "./auth";

export interface TwitchEventSub {
  /** Account id to its welcomed EventSub socket. */
  sockets: ReactiveMap<string, WebSocket>;
  connectSocket(accountId: string): Promise<void>;
  disconnectSocket(accountId: string): void;
}

export function createEventSub(deps: { auth: TwitchAuth; helixClient: HelixClient }): TwitchEventSub {
  void deps;
  const sockets = new ReactiveMap<string, WebSocket>();
  return {
    sockets,
    connectSocket: async () => undefined,
    disconnectSocket: (accountId) => sockets.get(accountId)?.close(),
  };
}
