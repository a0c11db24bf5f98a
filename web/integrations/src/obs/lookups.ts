// The instance property every node of the package carries, and the two ways a node finds its
// client through it.
import { None, Some, type GetProperty, type Option, type ResourcePropertyDefinition, type SourcedResourceType } from "@kestrolune/engine";
import type { ObsClient } from "./client";
import type { ObsInstance } from "./instances";

export type InstanceResource = SourcedResourceType<ObsInstance>;
export type InstanceProperty = ResourcePropertyDefinition<InstanceResource>;

export const noInstance = "No OBS instance available!";
export const notConnected = "OBS instance not connected!";

export function instanceProperties(resource: InstanceResource): { instance: InstanceProperty } {
  return { instance: { name: "OBS Instance", resource } };
}

/** For runs and listeners: the connected client, or a failure saying why there is none. */
export function requireClient(getProperty: GetProperty, property: InstanceProperty): ObsClient {
  const instance = getProperty(property);
  if (instance.isNone()) throw new Error(noInstance);
  const state = instance.value;
  if (state.type !== "connected") throw new Error(notConnected);
  return state.ws;
}

/** For building pins: the client while the instance is connected; never fails. */
export function connectedClient(getProperty: GetProperty, property: InstanceProperty): Option<ObsClient> {
  const instance = getProperty(property);
  if (instance.isSome() && instance.value.type === "connected") return Some(instance.value.ws);
  return None;
}
