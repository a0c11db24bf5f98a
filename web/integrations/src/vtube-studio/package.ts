// The "VTube Studio" package: one plugin API connection per URL, each a project resource, and
// the nodes that send requests through them.
import { createResourceType, Package } from "@kestrolune/engine";
import { createRoot } from "solid-js";
import { createVTubeStudioContext, type OpenVtsSocket, type VTubeStudioContext } from "./context";
import { registerVTubeStudioNodes } from "./nodes";
import { inConnections } from "../shared/connectionsHint";
import type { VTubeStudioInstance } from "./records";

export function createVTubeStudioPackage(openSocket?: OpenVtsSocket, attemptLimit?: number): Package<VTubeStudioContext> {
  // The package lives as long as the page: its map and resource memo get a root of their own.
  return createRoot(() => {
    const ctx = createVTubeStudioContext(openSocket, attemptLimit);
    const pkg = new Package<VTubeStudioContext>({ name: "VTube Studio", ctx, SettingsUI: () => import("./Settings") });
    const instance = pkg.registerResourceType(
      // An item's value is where its connection stands, so a node tells a connecting or
      // disconnected instance from a missing one.
      createResourceType<VTubeStudioInstance>({
        name: "VTube Studio Instance",
        sources: () => [...ctx.instances].map(([url, instance]) => ({ id: url, display: url, value: instance })),
        sourcesHint: `Add a VTube Studio connection ${inConnections("VTube Studio")}.`,
      }),
    );
    registerVTubeStudioNodes(pkg, instance);
    return pkg;
  });
}
