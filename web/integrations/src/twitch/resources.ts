// The package's two resource types. They are made first, since the nodes' properties name
// them, and registered with the package last, after every node.
import { createResourceType, types, type SourcedResourceType, type ValuedResourceType } from "@kestrolune/engine";
import type { TwitchAuth } from "./auth";
import type { TwitchAccount } from "./records";
import { inConnections } from "../shared/connectionsHint";

export interface TwitchResources {
  account: SourcedResourceType<TwitchAccount>;
  channel: ValuedResourceType<typeof types.string>;
}

export function createTwitchResources(auth: TwitchAuth): TwitchResources {
  return {
    account: createResourceType({
      name: "Twitch Account",
      sources: () =>
        [...auth.accounts].flatMap(([id, loaded]) => {
          const value = loaded();
          return value ? [{ id, display: value.data.display_name, value }] : [];
        }),
      sourcesHint: `Enable a Twitch account ${inConnections("Twitch Events")}.`,
    }),
    channel: createResourceType({ name: "Twitch Channel", type: types.string }),
  };
}

/** The account property of the EventSub and Helix nodes. */
export function accountProperty(resources: TwitchResources) {
  return { account: { name: "Twitch Account", resource: resources.account } };
}
