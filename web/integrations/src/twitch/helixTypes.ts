// The data types of the Helix action nodes, and the conversions from Helix records to them.
// Registered ones appear in the type pickers; the others are only the types of some pins.
import { defineEnum, defineStruct, Maybe, None, Some, types, type Option, type Package } from "@kestrolune/engine";

export const redemptionStatus = defineEnum("Redemption Status", (e) => [e.variant("Fulfilled"), e.variant("Cancelled")]);

export const redemption = defineStruct("Redemption", (s) => ({
  id: s.field("ID", types.string),
  userId: s.field("User ID", types.string),
  userDisplayName: s.field("User Display Name", types.string),
  userName: s.field("User Name", types.string),
  rewardId: s.field("Reward ID", types.string),
  rewardTitle: s.field("Reward Title", types.string),
  rewardPrompt: s.field("Reward Prompt", types.string),
  rewardCost: s.field("Reward Cost", types.string),
  userInput: s.field("User Input", types.string),
  updateStatus: s.field("Status", types.enum(redemptionStatus)),
  redemptionDate: s.field("Redemption Date", types.string),
}));

export const userType = defineEnum("User Type", (e) => ["Admin", "Global Mod", "Staff", "Normal User"].map((v) => e.variant(v)));

export const broadcasterType = defineEnum("Broadcaster Type", (e) => ["Affliate", "Partner", "Normal User"].map((v) => e.variant(v)));

export const announcementColor = defineEnum("Announcement Color", (e) =>
  ["blue", "green", "orange", "purple", "default"].map((v) => e.variant(v)),
);

export const reward = defineStruct("Reward", (s) => ({
  id: s.field("ID", types.string),
  title: s.field("Title", types.string),
  cost: s.field("Cost", types.int),
  prompt: s.field("Prompt", types.option(types.string)),
  enabled: s.field("Enabled", types.bool),
  bgColor: s.field("Background Color", types.string),
  maxRedemptionsPerStream: s.field("Max Per Stream", types.option(types.int)),
  maxRedemptionsPerUserPerStream: s.field("Max Per User Per Stream", types.option(types.int)),
  globalCooldown: s.field("Global Cooldown (s)", types.option(types.int)),
  paused: s.field("Paused", types.bool),
  inStock: s.field("In Stock", types.bool),
  skipRequestQueue: s.field("Skip Request Queue", types.bool),
  redemptionsThisStream: s.field("Redemptions This Stream", types.option(types.int)),
  cooldownExpire: s.field("Cooldown Expires In", types.option(types.string)),
}));

export const timePeriod = defineEnum("Time Period", (e) => ["day", "week", "month", "year", "all"].map((v) => e.variant(v)));

/** The six types registered before the nodes, in their order; "Time Period" comes later. */
export function registerHelixTypes(pkg: Package): void {
  pkg.registerType(redemption);
  pkg.registerType(redemptionStatus);
  pkg.registerType(userType);
  pkg.registerType(broadcasterType);
  pkg.registerType(announcementColor);
  pkg.registerType(reward);
}

export const userSubscription = defineStruct("User Subscription", (s) => ({
  tier: s.field("Tier", types.string),
  userId: s.field("user ID", types.string),
  userLogin: s.field("user Login", types.string),
  userName: s.field("user Name", types.string),
  planName: s.field("Plan Name", types.string),
  gifted: s.field("Gifted", types.bool),
  gifterName: s.field("Gifter Name", types.option(types.string)),
  gifterDisplayName: s.field("Gifter Display Name", types.option(types.string)),
  gifterId: s.field("Gifter ID", types.option(types.string)),
}));

export const helixChatter = defineStruct("Chatter", (s) => ({
  user_id: s.field("ID", types.string),
  user_login: s.field("Login", types.string),
  user_name: s.field("Name", types.string),
}));

export const choices = defineStruct("Choices", (s) => ({
  id: s.field("ID", types.string),
  title: s.field("Title", types.string),
  votes: s.field("Votes", types.int),
  channelPointsVotes: s.field("Channel Point Votes", types.int),
}));

export const pollStatus = defineEnum("Poll Status", (e) =>
  ["ACTIVE", "COMPLETED", "TERMINATED", "ARCHIVED", "MODERATED", "INVALID"].map((v) => e.variant(v)),
);

export const poll = defineStruct("Poll", (s) => ({
  id: s.field("ID", types.string),
  title: s.field("Title", types.string),
  choices: s.field("Choices", types.struct(choices)),
  channelPointsVotingEnabled: s.field("Channel Points Voting Enabled", types.bool),
  channelPointsPerVote: s.field("Channel Points Per Vote", types.int),
  status: s.field("Status", types.enum(pollStatus)),
  duration: s.field("Duration", types.int),
  startedAt: s.field("Started At", types.string),
  endedAt: s.field("Ended At", types.string),
}));

/** A custom reward as Helix returns it; every field may be missing from a reply. */
export interface HelixReward {
  id?: string;
  title?: string;
  cost?: number;
  prompt?: string | null;
  is_enabled?: boolean;
  background_color?: string;
  max_per_stream_setting?: { is_enabled?: boolean; max_per_stream?: number } | null;
  max_per_user_per_stream_setting?: { is_enabled?: boolean; max_per_user_per_stream?: number } | null;
  global_cooldown_setting?: { is_enabled?: boolean; global_cooldown_seconds?: number } | null;
  is_paused?: boolean;
  is_in_stock?: boolean;
  should_redemptions_skip_request_queue?: boolean;
  redemptions_redeemed_current_stream?: number | null;
  cooldown_expires_at?: string | null;
}

/** A limit counts only while Helix says it is switched on; off, the reward has none. */
function limit(setting: { is_enabled?: boolean } | null | undefined, value: number | undefined): Option<number> {
  return setting?.is_enabled === true && typeof value === "number" ? Some(value) : None;
}

export function rewardValue(record: HelixReward) {
  return reward.create({
    id: record.id ?? "",
    title: record.title ?? "",
    cost: record.cost ?? 0,
    prompt: Maybe(record.prompt),
    enabled: record.is_enabled ?? false,
    bgColor: record.background_color ?? "",
    maxRedemptionsPerStream: limit(record.max_per_stream_setting, record.max_per_stream_setting?.max_per_stream),
    maxRedemptionsPerUserPerStream: limit(
      record.max_per_user_per_stream_setting,
      record.max_per_user_per_stream_setting?.max_per_user_per_stream,
    ),
    globalCooldown: limit(record.global_cooldown_setting, record.global_cooldown_setting?.global_cooldown_seconds),
    paused: record.is_paused ?? false,
    inStock: record.is_in_stock ?? false,
    skipRequestQueue: record.should_redemptions_skip_request_queue ?? false,
    redemptionsThisStream: Maybe(record.redemptions_redeemed_current_stream),
    cooldownExpire: record.cooldown_expires_at == null ? None : Some(JSON.stringify(record.cooldown_expires_at)),
  });
}
