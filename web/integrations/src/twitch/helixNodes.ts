// The Helix action nodes and their types. Not built yet: their place in the registration
// order is kept here.
import type { Package } from "@kestrolune/engine";
import type { TwitchContext } from "./context";
import type { TwitchResources } from "./resources";

export function registerHelixNodes(pkg: Package<TwitchContext>, resources: TwitchResources): void {
  void pkg;
  void resources;
}
