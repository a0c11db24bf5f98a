// One notification per EventSub event node, in the shape Twitch sends, with the outputs the node
// must set, written as the JSON form of each value (an Option as its value or null, an enum as
// { variant, data }).

export interface EventFixture {
  node: string;
  type: string;
  event: Record<string, unknown>;
  outputs: Record<string, unknown>;
}

const channel = { broadcaster_user_id: "7001", broadcaster_user_login: "streamer", broadcaster_user_name: "Streamer" };
const at = "2026-12-14T01:00:00Z";
const fan = { user_id: "12", user_login: "fan", user_name: "Fan" };

const reward = {
  id: "r1",
  ...channel,
  is_enabled: true,
  is_paused: false,
  is_in_stock: true,
  title: "Hydrate",
  cost: 100,
  prompt: "Drink water",
  is_user_input_required: false,
  should_redemptions_skip_request_queue: true,
  cooldown_expires_at: null,
  redemptions_redeemed_current_stream: null,
  max_per_stream: { is_enabled: true, value: 5 },
  max_per_user_per_stream: { is_enabled: false, value: 0 },
  global_cooldown: { is_enabled: true, seconds: 60 },
  background_color: "#FA1ED2",
  image: null,
};
const rewardOutputs = {
  id: "r1",
  enabled: true,
  paused: false,
  inStock: true,
  title: "Hydrate",
  cost: 100,
  prompt: "Drink water",
  inputRequired: false,
  skipQueue: true,
  cooldownExpire: null,
  redemptTotalStream: null,
  globalCooldown: 60,
  backgroundColor: "#FA1ED2",
};

const choicesProgress = [
  { id: "c1", title: "Yes", bits_votes: 0, channel_points_votes: 50, votes: 7 },
  { id: "c2", title: "No", bits_votes: 0, channel_points_votes: 0, votes: 2 },
];
const choicesOut = [
  { id: "c1", title: "Yes", channel_points_votes: 50, votes: 7 },
  { id: "c2", title: "No", channel_points_votes: 0, votes: 2 },
];
const poll = {
  id: "p1",
  ...channel,
  title: "Again?",
  bits_voting: { is_enabled: false, amount_per_vote: 0 },
  channel_points_voting: { is_enabled: true, amount_per_vote: 10 },
  started_at: at,
};
const pollOut = { title: "Again?", channelPointVotingEnabled: true, channelPointVotingCost: 10 };

const outcomes = (won: number | null) => [
  {
    id: "o1",
    title: "Win",
    color: "blue",
    users: 1,
    channel_points: 200,
    top_predictors: [{ ...fan, channel_points_won: won, channel_points_used: 200 }],
  },
  { id: "o2", title: "Lose", color: "pink", users: 0, channel_points: 0, top_predictors: [] },
];
const outcomesOut = (won: number | null) => [
  {
    id: "o1",
    title: "Win",
    color: "blue",
    users: 1,
    channel_points: 200,
    top_predictors: [{ ...fan, channel_points_won: won, channel_points_used: 200 }],
  },
  { id: "o2", title: "Lose", color: "pink", users: 0, channel_points: 0, top_predictors: [] },
];

const contributions = [{ ...fan, type: "bits", total: 50 }];
const contributionsOut = [{ ...fan, type: { variant: "bits" }, total: 50 }];
const last = { user_id: "13", user_login: "subber", user_name: "Subber", type: "subscription", total: 500 };
const lastOut = { ...last, type: { variant: "subscription" } };
const train = {
  id: "h1",
  ...channel,
  total: 550,
  progress: 550,
  goal: 1000,
  top_contributions: contributions,
  last_contribution: last,
  level: 2,
  started_at: at,
  expires_at: at,
};
const trainOut = { total: 550, progress: 550, goal: 1000, topContributions: contributionsOut, lastContribution: lastOut, level: 2 };

const goal = {
  id: "g1",
  ...channel,
  type: "follower",
  description: "Road to 1k",
  current_amount: 990,
  target_amount: 1000,
  started_at: at,
};
const goalOut = { id: "g1", type: "follower", description: "Road to 1k", currentAmount: 990, targetAmount: 1000, startedAt: at };
const target = { ...channel, target_user_id: "9", target_user_name: "Troll", target_user_login: "troll" };
const targetOut = { targetUserId: "9", targetUserName: "Troll", targetUserLogin: "troll" };

export const raidNotice = {
  ...channel,
  chatter_user_id: "18",
  chatter_user_name: "Raider",
  chatter_user_login: "raider",
  chatter_is_anonymous: false,
  color: "#FF0000",
  badges: [{ set_id: "broadcaster", id: "1", info: "" }],
  system_message: "42 raiders from Raider have joined!",
  message_id: "n1",
  message: { text: "", fragments: [] },
  notice_type: "raid",
  sub: null,
  resub: null,
  raid: {
    user_id: "18",
    user_name: "Raider",
    user_login: "raider",
    viewer_count: 42,
    profile_image_url: "https://static.invalid/raider.png",
  },
};

export const eventFixtures: EventFixture[] = [
  {
    node: "User Banned",
    type: "channel.ban",
    event: {
      user_id: "9",
      user_login: "troll",
      user_name: "Troll",
      ...channel,
      moderator_user_id: "8",
      moderator_user_login: "mod",
      moderator_user_name: "Mod",
      reason: "spam",
      banned_at: at,
      ends_at: null,
      is_permanent: true,
    },
    outputs: {
      channelId: "7001",
      channelName: "streamer",
      modId: "8",
      modName: "mod",
      bannedUserID: "9",
      bannedUserLogin: "troll",
      reason: "spam",
      permanent: true,
      ends: null,
    },
  },
  {
    node: "User Unbanned",
    type: "channel.unban",
    event: {
      user_id: "9",
      user_login: "troll",
      user_name: "Troll",
      ...channel,
      moderator_user_id: "8",
      moderator_user_login: "mod",
      moderator_user_name: "Mod",
    },
    outputs: { userId: "9", userLogin: "troll", modName: "mod", modId: "8" },
  },
  {
    node: "Moderator Add",
    type: "channel.moderator.add",
    event: { ...channel, user_id: "10", user_login: "newmod", user_name: "NewMod" },
    outputs: { userId: "10", userLogin: "newmod" },
  },
  {
    node: "Moderator Remove",
    type: "channel.moderator.remove",
    event: { ...channel, user_id: "11", user_login: "oldmod", user_name: "OldMod" },
    outputs: { userId: "11", userLogin: "oldmod" },
  },
  {
    node: "Channel Point Reward Add",
    type: "channel.channel_points_custom_reward.add",
    event: reward,
    outputs: { ...rewardOutputs, maxPerStream: 5, maxUserPerStreamValue: 0 },
  },
  {
    node: "Channel Point Reward Updated",
    type: "channel.channel_points_custom_reward.update",
    event: { ...reward, cooldown_expires_at: at, redemptions_redeemed_current_stream: 3 },
    // A limit whose switch is off gives None.
    outputs: { ...rewardOutputs, cooldownExpire: at, redemptTotalStream: 3, maxPerStreamValue: 5, maxUserPerStream: null },
  },
  {
    node: "Channel Point Reward Removed",
    type: "channel.channel_points_custom_reward.remove",
    event: reward,
    outputs: { ...rewardOutputs, maxPerStreamValue: 5, maxUserPerStream: 0 },
  },
  {
    node: "Channel Points Automatic Redemption Redeemed",
    type: "channel.channel_points_automatic_reward_redemption.add",
    event: {
      ...channel,
      ...fan,
      id: "a1",
      reward: { type: "send_highlighted_message", cost: 100, unlocked_emote: null },
      message: { text: "Hello Kappa", emotes: [{ id: "25", begin: 6, end: 10 }] },
      user_input: "Hello Kappa",
      redeemed_at: at,
    },
    outputs: {
      rewardId: "send_highlighted_message",
      userId: "12",
      userLogin: "fan",
      userName: "Fan",
      text: "Hello Kappa",
      emotes: [{ id: "25", begin: 6, end: 10 }],
    },
  },
  {
    node: "Channel Point Reward Redeemed",
    type: "channel.channel_points_custom_reward_redemption.add",
    event: {
      id: "rd1",
      ...channel,
      ...fan,
      user_input: "please",
      status: "unfulfilled",
      reward: { id: "r1", title: "Hydrate", cost: 100, prompt: "Drink water" },
      redeemed_at: at,
    },
    outputs: {
      id: "rd1",
      userId: "12",
      userLogin: "fan",
      userName: "Fan",
      userInput: "please",
      status: "unfulfilled",
      rewardId: "r1",
      rewardTitle: "Hydrate",
      rewardCost: 100,
      rewardPrompt: "Drink water",
    },
  },
  {
    node: "Channel Poll Begin",
    type: "channel.poll.begin",
    event: {
      ...poll,
      choices: [
        { id: "c1", title: "Yes" },
        { id: "c2", title: "No" },
      ],
      ends_at: at,
    },
    outputs: {
      ...pollOut,
      choices: [
        { id: "c1", title: "Yes" },
        { id: "c2", title: "No" },
      ],
    },
  },
  {
    node: "Channel Poll Progress",
    type: "channel.poll.progress",
    event: { ...poll, choices: choicesProgress, ends_at: at },
    outputs: { ...pollOut, choices: choicesOut },
  },
  {
    node: "Channel Poll End",
    type: "channel.poll.end",
    event: { ...poll, choices: choicesProgress, status: "completed", ended_at: at },
    outputs: { ...pollOut, choices: choicesOut },
  },
  {
    node: "Channel Prediction Begin",
    type: "channel.prediction.begin",
    event: {
      id: "pr1",
      ...channel,
      title: "Win?",
      outcomes: [
        { id: "o1", title: "Win", color: "blue" },
        { id: "o2", title: "Lose", color: "pink" },
      ],
      started_at: at,
      locks_at: at,
    },
    outputs: {
      title: "Win?",
      outcomes: [
        { id: "o1", title: "Win", color: "blue" },
        { id: "o2", title: "Lose", color: "pink" },
      ],
    },
  },
  {
    node: "Channel Prediction Progress",
    type: "channel.prediction.progress",
    event: { id: "pr1", ...channel, title: "Win?", outcomes: outcomes(null), started_at: at, locks_at: at },
    outputs: { title: "Win?", outcomes: outcomesOut(null) },
  },
  {
    node: "Channel Prediction Lock",
    type: "channel.prediction.lock",
    event: { id: "pr1", ...channel, title: "Win?", outcomes: outcomes(null), started_at: at, locked_at: at },
    outputs: { title: "Win?", outcomes: outcomesOut(null) },
  },
  {
    node: "Channel Prediction End",
    type: "channel.prediction.end",
    event: {
      id: "pr1",
      ...channel,
      title: "Win?",
      winning_outcome_id: "o1",
      outcomes: outcomes(400),
      status: "resolved",
      started_at: at,
      ended_at: at,
    },
    outputs: { title: "Win?", outcomes: outcomesOut(400), winningOutcomeId: "o1", status: { variant: "resolved" } },
  },
  { node: "Channel Hype Train Begin", type: "channel.hype_train.begin", event: train, outputs: trainOut },
  {
    node: "Channel Hype Train Progress",
    type: "channel.hype_train.progress",
    event: { ...train, level: 3 },
    outputs: { ...trainOut, level: 3 },
  },
  {
    node: "Channel Hype Train End",
    type: "channel.hype_train.end",
    event: {
      id: "h1",
      ...channel,
      level: 4,
      total: 1200,
      top_contributions: contributions,
      started_at: at,
      ended_at: at,
      cooldown_ends_at: "2026-12-14T02:00:00Z",
    },
    outputs: { total: 1200, level: 4, topContributions: contributionsOut, cooldownEndsAt: "2026-12-14T02:00:00Z" },
  },
  {
    node: "Channel Updated",
    type: "channel.update",
    event: {
      ...channel,
      title: "New title",
      language: "en",
      category_id: "509658",
      category_name: "Just Chatting",
      content_classification_labels: ["MatureGame"],
    },
    outputs: {
      channelId: "7001",
      channelLogin: "streamer",
      title: "New title",
      categoryId: "509658",
      categoryName: "Just Chatting",
      contentClassificationLabels: ["MatureGame"],
    },
  },
  {
    node: "Channel Subscribe",
    type: "channel.subscribe",
    event: { user_id: "14", user_login: "newsub", user_name: "NewSub", ...channel, tier: "1000", is_gift: false },
    outputs: { userId: "14", userLogin: "newsub", tier: "1000", isGift: false },
  },
  {
    node: "Channel Subscribe End",
    type: "channel.subscription.end",
    event: { user_id: "14", user_login: "newsub", user_name: "NewSub", ...channel, tier: "2000", is_gift: true },
    outputs: { userId: "14", userLogin: "newsub", tier: "2000", isGift: true },
  },
  {
    node: "Subscription Gift",
    type: "channel.subscription.gift",
    event: {
      user_id: "15",
      user_login: "gifter",
      user_name: "Gifter",
      ...channel,
      total: 5,
      tier: "1000",
      cumulative_total: null,
      is_anonymous: false,
    },
    outputs: { userId: "15", userLogin: "gifter", tier: "1000", total: 5, cumulative: null, anonymous: false },
  },
  {
    node: "Subscription Message",
    type: "channel.subscription.message",
    event: {
      user_id: "16",
      user_login: "resubber",
      user_name: "Resubber",
      ...channel,
      tier: "1000",
      message: { text: "Love it", emotes: [] },
      cumulative_months: 15,
      streak_months: null,
      duration_months: 6,
    },
    outputs: { userId: "16", userLogin: "resubber", tier: "1000", message: "Love it", streak: null, cumulative: 15, duration: 6 },
  },
  {
    node: "Whisper Received",
    type: "user.whisper.message",
    event: {
      from_user_id: "17",
      from_user_login: "whisperer",
      from_user_name: "Whisperer",
      to_user_id: "7001",
      to_user_login: "streamer",
      to_user_name: "Streamer",
      whisper_id: "w1",
      whisper: { text: "psst" },
    },
    outputs: { fromUserId: "17", fromUserLogin: "whisperer", fromUserName: "Whisperer", whisperId: "w1", whisperText: "psst" },
  },
  {
    node: "Cheers",
    type: "channel.cheer",
    // An anonymous cheer names no user.
    event: { is_anonymous: true, user_id: null, user_login: null, user_name: null, ...channel, message: "Cheer100 hi", bits: 100 },
    outputs: { userId: "Anonymous", userLogin: "", displayName: "", anonymous: true, message: "Cheer100 hi", bits: 100 },
  },
  {
    node: "Raid",
    type: "channel.raid",
    event: {
      from_broadcaster_user_id: "18",
      from_broadcaster_user_login: "raider",
      from_broadcaster_user_name: "Raider",
      to_broadcaster_user_id: "7001",
      to_broadcaster_user_login: "streamer",
      to_broadcaster_user_name: "Streamer",
      viewers: 42,
    },
    outputs: { userId: "18", userLogin: "raider", viewers: 42 },
  },
  {
    node: "Ad Break Begin",
    type: "channel.ad_break.begin",
    // The length may come as a text.
    event: {
      duration_seconds: "60",
      started_at: at,
      is_automatic: false,
      ...channel,
      requester_user_id: "7001",
      requester_user_login: "streamer",
      requester_user_name: "Streamer",
    },
    outputs: { length: 60, isAutomatic: false },
  },
  {
    node: "User Followed",
    type: "channel.follow",
    event: { user_id: "19", user_login: "follower", user_name: "Follower", ...channel, followed_at: at },
    outputs: { userID: "19", userLogin: "follower", username: "Follower" },
  },
  {
    node: "Channel Shoutout Received",
    type: "channel.shoutout.receive",
    event: {
      ...channel,
      from_broadcaster_user_id: "18",
      from_broadcaster_user_login: "raider",
      from_broadcaster_user_name: "Raider",
      viewer_count: 120,
      started_at: at,
    },
    outputs: { viewerCount: 120, startedAt: at },
  },
  { node: "Channel Goal Begin", type: "channel.goal.begin", event: goal, outputs: goalOut },
  {
    node: "Channel Goal Progress",
    type: "channel.goal.progress",
    event: { ...goal, current_amount: 995 },
    outputs: { ...goalOut, currentAmount: 995 },
  },
  {
    node: "Channel Goal End",
    type: "channel.goal.end",
    event: { ...goal, current_amount: 1000, is_achieved: true, ended_at: "2026-12-14T03:00:00Z" },
    outputs: { ...goalOut, currentAmount: 1000, isAchieved: true, endedAt: "2026-12-14T03:00:00Z" },
  },
  {
    node: "Stream Online",
    type: "stream.online",
    event: { id: "s1", ...channel, type: "live", started_at: at },
    outputs: { id: "s1", type: "live", startedAt: at },
  },
  { node: "Stream Offline", type: "stream.offline", event: { ...channel }, outputs: {} },
  { node: "Channel Chat Clear User Messages", type: "channel.chat.clear_user_messages", event: target, outputs: targetOut },
  {
    node: "Chat Message Deleted Eventsub",
    type: "channel.chat.message_delete",
    event: { ...target, message_id: "m1" },
    outputs: { ...targetOut, messageId: "m1" },
  },
  { node: "Channel Chat Clear", type: "channel.chat.clear", event: { ...channel }, outputs: {} },
  {
    node: "Channel Chat Notification",
    type: "channel.chat.notification",
    event: raidNotice,
    outputs: {
      broadcaster: { broadcaster_user_id: "7001", broadcaster_user_name: "Streamer", broadcaster_user_login: "streamer" },
      chatter: { chatter_user_id: "18", chatter_user_name: "Raider", chatter_user_login: "raider" },
      chatterAnonymous: false,
      color: "#FF0000",
      badges: [{ set_id: "broadcaster", id: "1", info: "" }],
      systemMessage: "42 raiders from Raider have joined!",
      messageid: "n1",
      message: { text: "", fragments: [] },
      noticeType: "raid",
      notice: { variant: "Raid", data: { value: raidNotice.raid } },
    },
  },
];
