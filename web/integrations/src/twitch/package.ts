// The "Twitch Events" package. Registration order: the Helix action nodes and their types,
// then the EventSub nodes and their types, then the chat nodes, then the resource types.
import { Package, type Core } from "@kestrolune/engine";
import { createRoot } from "solid-js";
import { registerChatNodes } from "./chatNodes";
import { createTwitchContext, type TwitchContext, type TwitchContextOptions } from "./context";
import { registerEventSubNodes } from "./eventSubNodes";
import { registerHelixNodes } from "./helixNodes";
import { createTwitchResources } from "./resources";

export function createTwitchPackage(core: Core, options?: TwitchContextOptions): Package<TwitchContext> {
  // The package lives as long as the page: its maps, stores and resource memos get a root of their own.
  return createRoot(() => {
    const ctx = createTwitchContext(core, options);
    const pkg = new Package<TwitchContext>({ name: "Twitch Events", ctx, SettingsUI: () => import("./Settings") });
    const resources = createTwitchResources(ctx.auth);
    registerHelixNodes(pkg, resources);
    registerEventSubNodes(pkg, resources);
    registerChatNodes(pkg, resources);
    pkg.registerResourceType(resources.account);
    pkg.registerResourceType(resources.channel);
    return pkg;
  });
}
