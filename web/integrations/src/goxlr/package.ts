// The "GoXLR" package: the GoXLR utility's WebSocket API at a URL the user enters.
import { Package } from "@kestrolune/engine";
import { createRoot } from "solid-js";
import type { OpenSocket } from "../shared/connection/pageSocket";
import { createGoXLRContext, type GoXLRContext } from "./context";
import { registerGoXLRNodes } from "./nodes";

export function createGoXLRPackage(open?: OpenSocket): Package<GoXLRContext> {
  // The package lives as long as the page: its connection effect gets a root of its own.
  return createRoot(() => {
    let pkg: Package<GoXLRContext> | undefined;
    const ctx = createGoXLRContext((event) => pkg?.emitEvent(event), open);
    pkg = new Package<GoXLRContext>({ name: "GoXLR", ctx, SettingsUI: () => import("./Settings") });
    registerGoXLRNodes(pkg);
    return pkg;
  });
}
