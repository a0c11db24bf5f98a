// The EventSub event nodes and their types, in registration order.
import { types, type BaseType, type Package } from "@kestrolune/engine";
import { chatNotice } from "./chatNotification";
import type { TwitchContext } from "./context";
import { registerEventNode, tableNode, type EventNodeDefinition, type OutputSpec, type TableIO } from "./eventSubNodeBuilder";
import { createEventSubTypes, registerEventSubTypes, type EventSubTypes } from "./eventSubTypes";
import { member } from "./eventValue";
import type { TwitchResources } from "./resources";

const s = types.string;
const i = types.int;
const b = types.bool;
const optS = types.option(types.string);
const optI = types.option(types.int);
const list = (item: BaseType) => types.list(item);

/** A reward setting's value while the setting is enabled, else nothing. */
const whenEnabled = (setting: string, field: string) => (event: unknown) =>
  member(event, `${setting}.is_enabled`) === true ? member(event, `${setting}.${field}`) : null;

/** The reward nodes' outputs; Updated and Removed name two pins differently, and Updated reads the limits through their switches. */
function rewardOutputs(variant: "add" | "update" | "remove"): OutputSpec[] {
  const maxPerStreamId = variant === "add" ? "maxPerStream" : "maxPerStreamValue";
  const maxUserId = variant === "add" ? "maxUserPerStreamValue" : "maxUserPerStream";
  const updated = variant === "update";
  return [
    ["id", "ID", s, "id"],
    ["enabled", "Enabled", b, "is_enabled"],
    ["paused", "Paused", b, "is_paused"],
    ["inStock", "In Stock", b, "is_in_stock"],
    ["title", "Title", s, "title"],
    ["cost", "Cost", i, "cost"],
    ["prompt", "Prompt", s, "prompt"],
    ["inputRequired", "Input Required", b, "is_user_input_required"],
    ["skipQueue", "Skip Request Queue", b, "should_redemptions_skip_request_queue"],
    ["cooldownExpire", "Cooldown Expire Timestamp", optS, "cooldown_expires_at"],
    ["redemptTotalStream", "Current Stream Total Redemptions", optI, "redemptions_redeemed_current_stream"],
    [maxPerStreamId, "Max Per Stream", optI, updated ? whenEnabled("max_per_stream", "value") : "max_per_stream.value"],
    [maxUserId, "Max User Per Stream", optI, updated ? whenEnabled("max_per_user_per_stream", "value") : "max_per_user_per_stream.value"],
    ["globalCooldown", "Global Cooldown", optI, updated ? whenEnabled("global_cooldown", "seconds") : "global_cooldown.seconds"],
    ["backgroundColor", "Background Color", s, "background_color"],
  ];
}

function pollOutputs(choices: BaseType): OutputSpec[] {
  return [
    ["title", "Title", s, "title"],
    ["choices", "Choices", list(choices), "choices"],
    ["channelPointVotingEnabled", "Channel Point Voting Enabled", b, "channel_points_voting.is_enabled"],
    ["channelPointVotingCost", "Channel Point Voting Cost", i, "channel_points_voting.amount_per_vote"],
  ];
}

function hypeTrainOutputs(t: EventSubTypes): OutputSpec[] {
  return [
    ["total", "Total", i, "total"],
    ["progress", "Progress", i, "progress"],
    ["goal", "Goal", i, "goal"],
    ["topContributions", "Top Contributions", list(types.struct(t.contribution)), "top_contributions"],
    ["lastContribution", "Last Contribution", types.struct(t.contribution), "last_contribution"],
    ["level", "Level", i, "level"],
  ];
}

const subscriber: OutputSpec[] = [
  ["userId", "userID", s, "user_id"],
  ["userLogin", "Username", s, "user_login"],
  ["tier", "Tier", s, "tier"],
];

function goalOutputs(ended: boolean): OutputSpec[] {
  return [
    ["id", "Id", s, "id"],
    ["type", "Type", s, "type"],
    ["description", "Description", s, "description"],
    ...(ended ? [["isAchieved", "Is Achieved", b, "is_achieved"] as OutputSpec] : []),
    ["currentAmount", "Current Amount", i, "current_amount"],
    ["targetAmount", "Target Amount", i, "target_amount"],
    ["startedAt", "Started At", s, "started_at"],
    ...(ended ? [["endedAt", "Ended At", s, "ended_at"] as OutputSpec] : []),
  ];
}

const targetUser: OutputSpec[] = [
  ["targetUserId", "User ID", s, "target_user_id"],
  ["targetUserName", "UserName", s, "target_user_name"],
  ["targetUserLogin", "User Login", s, "target_user_login"],
];

export function eventSubNodeDefinitions(t: EventSubTypes): EventNodeDefinition<TableIO>[] {
  const outcomesProgress = list(types.struct(t.outcomesProgress));
  return [
    tableNode("User Banned", "channel.ban", [
      ["channelId", "Channel ID", s, "broadcaster_user_id"],
      ["channelName", "Channel Name", s, "broadcaster_user_login"],
      ["modId", "Mod Who Banned ID", s, "moderator_user_id"],
      ["modName", "Mod Who Banned Name", s, "moderator_user_login"],
      ["bannedUserID", "Banned User ID", s, "user_id"],
      ["bannedUserLogin", "Banned Username", s, "user_login"],
      ["reason", "Ban Reason", s, "reason"],
      ["permanent", "Perma Ban", b, "is_permanent"],
      ["ends", "End Time", optS, "ends_at"],
    ]),
    tableNode("User Unbanned", "channel.unban", [
      ["userId", "User ID", s, "user_id"],
      ["userLogin", "User Name", s, "user_login"],
      ["modName", "Mod Name", s, "moderator_user_login"],
      ["modId", "Mod ID", s, "moderator_user_id"],
    ]),
    tableNode("Moderator Add", "channel.moderator.add", [
      ["userId", "userID", s, "user_id"],
      ["userLogin", "Username", s, "user_login"],
    ]),
    tableNode("Moderator Remove", "channel.moderator.remove", [
      ["userId", "userID", s, "user_id"],
      ["userLogin", "Username", s, "user_login"],
    ]),
    tableNode("Channel Point Reward Add", "channel.channel_points_custom_reward.add", rewardOutputs("add")),
    tableNode("Channel Point Reward Updated", "channel.channel_points_custom_reward.update", rewardOutputs("update")),
    tableNode("Channel Point Reward Removed", "channel.channel_points_custom_reward.remove", rewardOutputs("remove")),
    tableNode("Channel Points Automatic Redemption Redeemed", "channel.channel_points_automatic_reward_redemption.add", [
      ["rewardId", "Reward ID", s, "reward.type"],
      ["userId", "User ID", s, "user_id"],
      ["userLogin", "User Login", s, "user_login"],
      ["userName", "User Name", s, "user_name"],
      ["text", "Text", s, "message.text"],
      ["emotes", "emotes", types.option(list(types.struct(t.emotes))), "message.emotes"],
    ]),
    tableNode("Channel Point Reward Redeemed", "channel.channel_points_custom_reward_redemption.add", [
      ["id", "Redemption ID", s, "id"],
      ["userId", "User ID", s, "user_id"],
      ["userLogin", "User Login", s, "user_login"],
      ["userName", "User Name", s, "user_name"],
      ["userInput", "User Input", s, "user_input"],
      ["status", "Status", s, "status"],
      ["rewardId", "Reward Id", s, "reward.id"],
      ["rewardTitle", "Reward Title", s, "reward.title"],
      ["rewardCost", "Reward Cost", i, "reward.cost"],
      ["rewardPrompt", "Reward Prompt", s, "reward.prompt"],
    ]),
    tableNode("Channel Poll Begin", "channel.poll.begin", pollOutputs(types.struct(t.pollBeginChoice))),
    tableNode("Channel Poll Progress", "channel.poll.progress", pollOutputs(types.struct(t.choice))),
    tableNode("Channel Poll End", "channel.poll.end", pollOutputs(types.struct(t.choice))),
    tableNode("Channel Prediction Begin", "channel.prediction.begin", [
      ["title", "Title", s, "title"],
      ["outcomes", "Outcomes", list(types.struct(t.outcomesBegin)), "outcomes"],
    ]),
    tableNode("Channel Prediction Progress", "channel.prediction.progress", [
      ["title", "Title", s, "title"],
      ["outcomes", "Outcomes", outcomesProgress, "outcomes"],
    ]),
    tableNode("Channel Prediction Lock", "channel.prediction.lock", [
      ["title", "Title", s, "title"],
      ["outcomes", "Outcomes", outcomesProgress, "outcomes"],
    ]),
    tableNode("Channel Prediction End", "channel.prediction.end", [
      ["title", "Title", s, "title"],
      ["outcomes", "Outcomes", outcomesProgress, "outcomes"],
      ["winningOutcomeId", "Winning Outcome ID", optS, "winning_outcome_id"],
      ["status", "Status", types.enum(t.predictionStatus), "status"],
    ]),
    tableNode("Channel Hype Train Begin", "channel.hype_train.begin", hypeTrainOutputs(t)),
    tableNode("Channel Hype Train Progress", "channel.hype_train.progress", hypeTrainOutputs(t)),
    tableNode("Channel Hype Train End", "channel.hype_train.end", [
      ["total", "Total", i, "total"],
      ["level", "Level", i, "level"],
      ["topContributions", "Top Contributions", list(types.struct(t.contribution)), "top_contributions"],
      ["cooldownEndsAt", "CooldownEndsAt", s, "cooldown_ends_at"],
    ]),
    tableNode("Channel Updated", "channel.update", [
      ["channelId", "Channel ID", s, "broadcaster_user_id"],
      ["channelLogin", "Channel Name", s, "broadcaster_user_login"],
      ["title", "Title", s, "title"],
      ["categoryId", "Category Id", s, "category_id"],
      ["categoryName", "Category Name", s, "category_name"],
      ["contentClassificationLabels", "Classification Labels", list(s), "content_classification_labels"],
    ]),
    tableNode("Channel Subscribe", "channel.subscribe", [...subscriber, ["isGift", "Gifted", b, "is_gift"]]),
    tableNode("Channel Subscribe End", "channel.subscription.end", [...subscriber, ["isGift", "Gifted", b, "is_gift"]]),
    tableNode("Subscription Gift", "channel.subscription.gift", [
      ...subscriber,
      ["total", "Total", i, "total"],
      ["cumulative", "Cumulative Total", optI, "cumulative_total"],
      ["anonymous", "Anonymous", b, "is_anonymous"],
    ]),
    tableNode("Subscription Message", "channel.subscription.message", [
      ...subscriber,
      ["message", "Message", s, "message.text"],
      ["streak", "Streak Months", optI, "streak_months"],
      ["cumulative", "Cumulative Months", i, "cumulative_months"],
      ["duration", "Duration Months", i, "duration_months"],
    ]),
    tableNode("Whisper Received", "user.whisper.message", [
      ["fromUserId", "From User ID", s, "from_user_id"],
      ["fromUserLogin", "From User Login", s, "from_user_login"],
      ["fromUserName", "From User Name", s, "from_user_name"],
      ["whisperId", "Whisper ID", s, "whisper_id"],
      ["whisperText", "Whisper Message", s, "whisper.text"],
    ]),
    tableNode("Cheers", "channel.cheer", [
      // An anonymous cheer names no user.
      ["userId", "userID", s, (event) => member(event, "user_id") ?? "Anonymous"],
      ["userLogin", "Username", s, "user_login"],
      ["displayName", "Display Name", s, "user_name"],
      ["anonymous", "Anonymous", b, "is_anonymous"],
      ["message", "Message", s, "message"],
      ["bits", "Bits", i, "bits"],
    ]),
    tableNode("Raid", "channel.raid", [
      ["userId", "userID", s, "from_broadcaster_user_id"],
      ["userLogin", "Username", s, "from_broadcaster_user_login"],
      ["viewers", "Viewers", i, "viewers"],
    ]),
    tableNode("Ad Break Begin", "channel.ad_break.begin", [
      ["length", "Length (seconds)", i, "duration_seconds"],
      ["isAutomatic", "Automatic", b, "is_automatic"],
    ]),
    tableNode("User Followed", "channel.follow", [
      ["userID", "User ID", s, "user_id"],
      ["userLogin", "Username", s, "user_login"],
      ["username", "Display Name", s, "user_name"],
    ]),
    tableNode("Channel Shoutout Received", "channel.shoutout.receive", [
      ["viewerCount", "Viewer Count", i, "viewer_count"],
      ["startedAt", "Started At", s, "started_at"],
    ]),
    tableNode("Channel Goal Begin", "channel.goal.begin", goalOutputs(false)),
    tableNode("Channel Goal Progress", "channel.goal.progress", goalOutputs(false)),
    tableNode("Channel Goal End", "channel.goal.end", goalOutputs(true)),
    tableNode("Stream Online", "stream.online", [
      ["id", "Id", s, "id"],
      ["type", "Type", s, "type"],
      ["startedAt", "Started At", s, "started_at"],
    ]),
    tableNode("Stream Offline", "stream.offline", []),
    tableNode("Channel Chat Clear User Messages", "channel.chat.clear_user_messages", targetUser),
    tableNode("Chat Message Deleted Eventsub", "channel.chat.message_delete", [
      ...targetUser,
      ["messageId", "Message ID", s, "message_id"],
    ]),
    tableNode("Channel Chat Clear", "channel.chat.clear", []),
    tableNode("Channel Chat Notification", "channel.chat.notification", [
      ["broadcaster", "Broadcaster", types.struct(t.broadcaster), (event) => event],
      ["chatter", "Chatter", types.struct(t.chatter), (event) => event],
      ["chatterAnonymous", "Chatter is Anonymous", b, "chatter_is_anonymous"],
      ["color", "Color", s, "color"],
      ["badges", "Badges", list(types.struct(t.badges)), "badges"],
      ["systemMessage", "System Message", s, "system_message"],
      ["messageid", "Message ID", s, "message_id"],
      ["message", "Message", types.struct(t.message), "message"],
      ["noticeType", "Notice Type", s, "notice_type"],
      // Last, so an unknown notice type fails the run with every other output set.
      ["notice", "Notice", types.enum(t.chatNotification), chatNotice],
    ]),
  ];
}

export function registerEventSubNodes(pkg: Package<TwitchContext>, resources: TwitchResources): void {
  const definitions = createEventSubTypes();
  registerEventSubTypes(pkg, definitions);
  for (const node of eventSubNodeDefinitions(definitions)) registerEventNode(pkg, resources, node);
}
