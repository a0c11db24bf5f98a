// The "OBS Websocket" package: its types, nodes and the "OBS Instance" resource type over the
// context's instances. Registration order is the node menu's order.
import { createResourceType, Package } from "@kestrolune/engine";
import { createRoot } from "solid-js";
import { inConnections } from "../shared/connectionsHint";
import { createObsContext, type ObsContext, type ObsContextOptions, type ObsInstance } from "./instances";
import { createEventNodes } from "./eventNode";
import { eventDefinitions } from "./events";
import { createRequestNodes } from "./requestNode";
import { filterRequests } from "./requests/filters";
import { generalRequests } from "./requests/general";
import { inputRequests } from "./requests/inputs";
import { mediaRequests } from "./requests/media";
import { outputRequests } from "./requests/outputs";
import { sceneItemRequests } from "./requests/sceneItems";
import { sceneRequests } from "./requests/scenes";
import { transitionRequests } from "./requests/transitions";
import { registerObsTypes } from "./types";
import { createMeterSubscriptions } from "./volumeMeters";

export function createObsPackage(options: ObsContextOptions = {}): Package<ObsContext> {
  // The package lives as long as the page: its resource memo gets a root of its own.
  return createRoot(() => buildPackage(createObsContext(options)));
}

function buildPackage(ctx: ObsContext): Package<ObsContext> {
  const pkg = new Package<ObsContext>({ name: "OBS Websocket", ctx, SettingsUI: () => import("./Settings") });
  const instanceResource = createResourceType<ObsInstance>({
    name: "OBS Instance",
    sources: () => [...ctx.instances].map(([url, instance]) => ({ id: url, display: url, value: instance })),
    // The URL and password are entered there; a resource only picks one of them.
    sourcesHint: `Add an OBS connection ${inConnections("OBS Websocket")}.`,
  });

  const obsTypes = registerObsTypes(pkg);
  createEventNodes(pkg, instanceResource, createMeterSubscriptions(), eventDefinitions(obsTypes));
  createRequestNodes(pkg, instanceResource, [
    ...generalRequests,
    ...sceneRequests,
    ...inputRequests(obsTypes),
    ...transitionRequests(obsTypes),
    ...filterRequests(obsTypes),
    ...sceneItemRequests(obsTypes),
    ...outputRequests,
    ...mediaRequests,
  ]);
  pkg.registerResourceType(instanceResource);
  return pkg;
}
