// The "WebSocket Server" package: local WebSocket servers run by the host on ports listed in
// its panel; graphs react to their clients and send texts to one client or to all.
import { Package } from "@kestrolune/engine";
import { createRoot } from "solid-js";
import type { WebSocketServerApi } from "../shared/webSocketServerApi";
import { createWebSocketServerContext, type WebSocketServerContext } from "./context";
import { registerWebSocketServerNodes } from "./nodes";

export function createWebSocketServerPackage(api: WebSocketServerApi): Package<WebSocketServerContext> {
  return createRoot(() => {
    let pkg: Package<WebSocketServerContext> | undefined;
    const ctx = createWebSocketServerContext(api, (event) => pkg?.emitEvent(event));
    pkg = new Package<WebSocketServerContext>({ name: "WebSocket Server", ctx, SettingsUI: () => import("./Settings") });
    registerWebSocketServerNodes(pkg, api);
    return pkg;
  });
}
