// The GoXLR package's state: the stored URL, the socket to the utility, and the mixer the last
// status named.
import { type Option, persistedSetting, type SettingSetter } from "@kestrolune/engine";
import { createSignal, type Accessor } from "solid-js";
import { z } from "zod";
import type { OpenSocket } from "../shared/connection/pageSocket";
import { keepSocketOnUrl, type WsState } from "../shared/urlSocket";
import { firstMixerId, parseReply, patchEvents, statusRequest, type GoXLREvent } from "./messages";

export const urlKey = "GoXLR_WS";

export interface GoXLRContext {
  /** The mixer commands go to; undefined until the current connection has had a status. */
  mixerID: () => string | undefined;
  url: Accessor<Option<string>>;
  setUrl: SettingSetter<string>;
  state: Accessor<WsState>;
}

/** Call inside the package's root. */
export function createGoXLRContext(emit: (event: GoXLREvent) => void, open?: OpenSocket): GoXLRContext {
  // Writing the same URL again reconnects, so equal writes notify too.
  const [url, setUrl] = persistedSetting(urlKey, z.string(), { notifyEqual: true });
  // The mixer the last status named, with the socket it came over: a new connection, which may
  // reach another utility, waits for its own status.
  const [status, setStatus] = createSignal<{ ws: WebSocket; mixerId: string | undefined }>();
  const mixerID = () => {
    const current = state();
    const last = status();
    return current.type === "connected" && last?.ws === current.ws ? last.mixerId : undefined;
  };

  const state = keepSocketOnUrl({
    url,
    open,
    opened: (ws) => ws.send(statusRequest),
    received: (data, ws) => {
      const reply = parseReply(data);
      if (reply === undefined || reply === "Ok") return;
      // {Error} replies answer commands whose nodes have already gone on: nothing to do.
      if ("Status" in reply) setStatus({ ws, mixerId: firstMixerId(reply) });
      else if ("Patch" in reply) for (const event of patchEvents(reply.Patch)) emit(event);
    },
  });

  return { mixerID, url, setUrl, state };
}
