// The "Websocket" package: the page's own WebSocket connections to URLs listed in its panel;
// graphs send texts on them and react to the messages that arrive.
import { Package } from "@kestrolune/engine";
import { createRoot } from "solid-js";
import { createWebsocketContext, type WebsocketContext, type WebsocketOptions } from "./context";
import { messageEvent, registerWebsocketNodes, type MessageEventData } from "./nodes";

export function createWebsocketPackage(options?: WebsocketOptions): Package<WebsocketContext> {
  // The package lives as long as the page: its reactive map gets a root of its own.
  return createRoot(() => {
    let pkg: Package<WebsocketContext> | undefined;
    const onMessage = (ip: string, data: string) => pkg?.emitEvent({ name: messageEvent, data: { ip, data } satisfies MessageEventData });
    const ctx = createWebsocketContext(onMessage, options);
    pkg = new Package<WebsocketContext>({ name: "Websocket", ctx, SettingsUI: () => import("./Settings") });
    registerWebsocketNodes(pkg);
    return pkg;
  });
}
