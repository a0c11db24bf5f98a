// The event types every EventSub session subscribes to, in the order they are requested, and
// the body of one subscription request.

export const subscriptionTypes = [
  "channel.update",
  "channel.follow",
  "channel.ad_break.begin",
  "channel.chat.clear",
  "channel.chat.notification",
  "channel.chat.message_delete",
  "channel.chat.clear_user_messages",
  "channel.subscribe",
  "channel.subscription.end",
  "channel.subscription.gift",
  "channel.subscription.message",
  "channel.cheer",
  "channel.raid",
  "channel.ban",
  "channel.unban",
  "channel.moderator.add",
  "channel.moderator.remove",
  "channel.channel_points_custom_reward.add",
  "channel.channel_points_custom_reward.update",
  "channel.channel_points_custom_reward.remove",
  "channel.channel_points_custom_reward_redemption.add",
  "channel.channel_points_custom_reward_redemption.update",
  "channel.channel_points_automatic_reward_redemption.add",
  "channel.poll.begin",
  "channel.poll.progress",
  "channel.poll.end",
  "channel.prediction.begin",
  "channel.prediction.progress",
  "channel.prediction.lock",
  "channel.prediction.end",
  "channel.goal.begin",
  "channel.goal.progress",
  "channel.goal.end",
  "channel.hype_train.begin",
  "channel.hype_train.progress",
  "channel.hype_train.end",
  "channel.shield_mode.begin",
  "channel.shield_mode.end",
  "channel.shoutout.create",
  "channel.shoutout.receive",
  "stream.online",
  "stream.offline",
  "user.whisper.message",
] as const;

export interface SubscriptionRequest {
  type: string;
  version: string;
  condition: { broadcaster_user_id: string; moderator_user_id: string; to_broadcaster_user_id: string; user_id: string };
  transport: { method: "websocket"; session_id: string };
}

/** One type's request for an account's session; every condition id is the account's own. */
export function subscriptionRequest(type: string, accountId: string, sessionId: string): SubscriptionRequest {
  return {
    type,
    version: type === "channel.follow" ? "2" : "1",
    condition: { broadcaster_user_id: accountId, moderator_user_id: accountId, to_broadcaster_user_id: accountId, user_id: accountId },
    transport: { method: "websocket", session_id: sessionId },
  };
}
