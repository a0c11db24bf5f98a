// The Helix action nodes and their types, in their registration order.
import type { Package } from "@kestrolune/engine";
import type { TwitchContext } from "./context";
import { helixActionBuilder } from "./helixAction";
import { registerChannelNodes } from "./helixChannelNodes";
import { registerModerationNodes } from "./helixModerationNodes";
import { registerRewardAndAdNodes, registerRewardChangeNodes } from "./helixRewardNodes";
import { registerHelixTypes, timePeriod } from "./helixTypes";
import { registerUserAndChatNodes } from "./helixUserChatNodes";
import type { TwitchResources } from "./resources";

export function registerHelixNodes(pkg: Package<TwitchContext>, resources: TwitchResources): void {
  const action = helixActionBuilder(pkg, resources);
  registerHelixTypes(pkg);
  registerModerationNodes(action);
  registerChannelNodes(action);
  registerRewardAndAdNodes(action);
  pkg.registerType(timePeriod);
  registerRewardChangeNodes(action);
  registerUserAndChatNodes(action);
}
