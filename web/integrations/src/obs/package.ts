// The "OBS Websocket" package: its types, nodes and the "OBS Instance" resource type over the
// context's instances. Registration order is the node menu's order.
import { createResourceType, Package } from "@kestrolune/engine";
import { createRoot } from "solid-js";
import { createObsContext, type ObsContext, type ObsContextOptions, type ObsInstance } from "./instances";
import { createRequestNodes } from "./requestNode";
import { generalRequests } from "./requests/general";
import { inputRequests } from "./requests/inputs";
import { sceneRequests } from "./requests/scenes";
import { registerObsTypes } from "./types";

export function createObsPackage(options: ObsContextOptions = {}): Package<ObsContext> {
  // The package lives as long as the page: its resource memo gets a root of its own.
  return createRoot(() => buildPackage(createObsContext(options)));
}

function buildPackage(ctx: ObsContext): Package<ObsContext> {
  const pkg = new Package<ObsContext>({ name: "OBS Websocket", ctx, SettingsUI: () => import("./Settings") });
  const instanceResource = createResourceType<ObsInstance>({
    name: "OBS Instance",
    sources: () => [...ctx.instances].map(([url, instance]) => ({ id: url, display: url, value: instance })),
  });

  const obsTypes = registerObsTypes(pkg);
  createRequestNodes(pkg, instanceResource, [...generalRequests, ...sceneRequests, ...inputRequests(obsTypes)]);
  pkg.registerResourceType(instanceResource);
  return pkg;
}
