// The "Streamlabs" package: the socket API's alerts as event nodes, and the signed-in user of
// the REST API for the panel.
import { Package, type Core } from "@kestrolune/engine";
import { createRoot } from "solid-js";
import { createStreamlabsContext, type StreamlabsContext } from "./context";
import { registerStreamlabsNodes } from "./nodes";
import type { SocketOptions } from "./socket";

export function createStreamlabsPackage(core: Core, socketOptions?: SocketOptions): Package<StreamlabsContext> {
  // The package lives as long as the page: its effects get a root of their own.
  return createRoot(() => {
    let pkg: Package<StreamlabsContext> | undefined;
    // Socket events arrive after connecting, so the package exists by then.
    const ctx = createStreamlabsContext(core, (event) => pkg?.emitEvent(event), socketOptions);
    pkg = new Package<StreamlabsContext>({ name: "Streamlabs", ctx, SettingsUI: () => import("./Settings") });
    registerStreamlabsNodes(pkg);
    return pkg;
  });
}
