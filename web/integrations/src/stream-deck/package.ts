// The "Stream Deck WebSocket" package: one local server, run by the host, to which a Stream
// Deck plugin connects; graphs react to its key presses and releases.
import { Package } from "@kestrolune/engine";
import { createRoot } from "solid-js";
import type { WebSocketServerApi } from "../shared/webSocketServerApi";
import { createStreamDeckContext, type StreamDeckContext } from "./context";
import { registerStreamDeckNodes } from "./nodes";

export function createStreamDeckPackage(api: WebSocketServerApi): Package<StreamDeckContext> {
  return createRoot(() => {
    let pkg: Package<StreamDeckContext> | undefined;
    const ctx = createStreamDeckContext(api, (event) => pkg?.emitEvent(event));
    pkg = new Package<StreamDeckContext>({ name: "Stream Deck WebSocket", ctx, SettingsUI: () => import("./Settings") });
    registerStreamDeckNodes(pkg);
    return pkg;
  });
}
