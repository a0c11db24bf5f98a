// The data types of the EventSub nodes: twenty registered with the package (in this order), and
// a few that only type pins. Struct field ids are the event's own member names, except where a
// stored project already knows another id (Sub's "sub_Tier").
import { defineEnum, defineStruct, types, type BaseType, type Package } from "@kestrolune/engine";

const s = types.string;
const i = types.int;
const b = types.bool;
const opt = types.option;

export function createEventSubTypes() {
  const hypeTrainContributionType = defineEnum("Hype Train Contribution Type", (e) => [
    e.variant("bits"),
    e.variant("subscription"),
    e.variant("other"),
  ]);
  const predictionStatus = defineEnum("Prediction Status", (e) => [e.variant("resolved"), e.variant("canceled")]);
  const contribution = defineStruct("Contribution", (f) => ({
    user_id: f.field("User ID", s),
    user_login: f.field("User Login", s),
    user_name: f.field("User Name", s),
    type: f.field("Type", types.enum(hypeTrainContributionType)),
    total: f.field("Total", i),
  }));
  const sub = defineStruct("Sub", (f) => ({
    sub_Tier: f.field("Sub Tier", s),
    is_prime: f.field("Is Prime", b),
    duration_months: f.field("Duration Months", i),
  }));
  const resub = defineStruct("Resub", (f) => ({
    sub_tier: f.field("Sub Tier", s),
    is_prime: f.field("Is Prime", b),
    is_gift: f.field("Is Gift", b),
    cumulative_months: f.field("Cumulative Months", i),
    duration_months: f.field("Duration Months", i),
    streak_months: f.field("Streak Months", i),
    gifter_is_anonymous: f.field("Anonymous Gifter", opt(b)),
    gifter_user_name: f.field("Gifter UserName", opt(s)),
    gifter_user_id: f.field("Gifter User ID", opt(s)),
    gifter_user_login: f.field("Gifter User Login", opt(s)),
  }));
  const giftSub = defineStruct("Gift Sub", (f) => ({
    sub_tier: f.field("Sub Tier", s),
    cumulative_total: f.field("Cumulative Months", opt(i)),
    duration_months: f.field("Duration Months", i),
    recipient_user_name: f.field("Recipient UserName", s),
    recipient_user_id: f.field("Recipient User ID", s),
    recipient_user_login: f.field("Recipient User Login", s),
    community_gift_id: f.field("Community Gift ID", opt(s)),
  }));
  const communityGiftSub = defineStruct("Community Gift Sub", (f) => ({
    sub_tier: f.field("Sub Tier", s),
    id: f.field("ID", s),
    total: f.field("Total", i),
    cumulative_total: f.field("Cumulative Total", opt(i)),
  }));
  const giftPaidUpgrade = defineStruct("Gift Paid Upgrade", (f) => ({
    gifter_is_anonymous: f.field("Gifter Is Anonymous", b),
    gifter_user_id: f.field("Gifter User ID", opt(s)),
    gifter_user_name: f.field("Gifter UserName", opt(s)),
    gifter_user_login: f.field("Gifter User Login", opt(s)),
  }));
  const raid = defineStruct("Raid", (f) => ({
    user_id: f.field("User ID", s),
    user_name: f.field("UserName", s),
    user_login: f.field("User Login", s),
    viewer_count: f.field("Viewer Count", i),
    profile_image_url: f.field("Profile Image URL", s),
  }));
  const payItForward = defineStruct("Pay It Forward", (f) => ({
    gifter_is_anonymous: f.field("Gifter Is Anonymous", b),
    gifter_user_id: f.field("Gifter User ID", opt(s)),
    gifter_user_name: f.field("Gifter UserName", opt(s)),
    gifter_user_login: f.field("Gifter UserLogin", opt(s)),
  }));
  const amount = defineStruct("Amount", (f) => ({
    value: f.field("Value", i),
    decimal_places: f.field("Decimal Places", i),
    currency: f.field("Currency", s),
  }));
  const charityDonation = defineStruct("Charity Donation", (f) => ({
    charity_name: f.field("Charity Name", s),
    amount: f.field("Amount", types.struct(amount)),
  }));
  const broadcaster = defineStruct("Broadcaster", (f) => ({
    broadcaster_user_id: f.field("User ID", s),
    broadcaster_user_name: f.field("UserName", s),
    broadcaster_user_login: f.field("User Login", s),
  }));
  const chatter = defineStruct("Chatter", (f) => ({
    chatter_user_id: f.field("User ID", s),
    chatter_user_name: f.field("UserName", s),
    chatter_user_login: f.field("User Login", s),
  }));
  const emote = defineStruct("Emote", (f) => ({
    id: f.field("ID", s),
    emote_set_id: f.field("Emote Set ID", s),
    owner_id: f.field("Owner ID", s),
    format: f.field("Format", types.list(s)),
  }));
  const mention = defineStruct("Mention", (f) => ({
    user_id: f.field("User ID", s),
    user_name: f.field("UserName", s),
    user_login: f.field("User Login", s),
  }));
  const cheermote = defineStruct("Cheermote", (f) => ({
    prefix: f.field("Prefix", s),
    bits: f.field("Bits", i),
    tier: f.field("Tier", i),
  }));
  const messageFragment = defineStruct("MessageFragment", (f) => ({
    type: f.field("Type", opt(s)),
    text: f.field("Text", opt(s)),
    cheermote: f.field("Cheermote", opt(types.struct(cheermote))),
    emote: f.field("Emote", opt(types.struct(emote))),
    mention: f.field("Mention", opt(types.struct(mention))),
  }));
  const badges = defineStruct("Badges", (f) => ({
    set_id: f.field("Set ID", s),
    id: f.field("ID", s),
    info: f.field("Info", s),
  }));
  const message = defineStruct("Message", (f) => ({
    text: f.field("Text", s),
    fragments: f.field("Fragments", types.list(types.struct(messageFragment))),
  }));
  const withValue = (type: BaseType) => ({ value: type });
  const chatNotification = defineEnum("Channel Chat Notification", (e) => [
    e.variant("Sub", withValue(types.struct(sub))),
    e.variant("Resub", withValue(types.struct(resub))),
    e.variant("Sub Gift", withValue(types.struct(giftSub))),
    e.variant("Community Sub Gift", withValue(types.struct(communityGiftSub))),
    e.variant("Gift Paid Upgrade", withValue(types.struct(giftPaidUpgrade))),
    e.variant("Prime Paid Upgrade", withValue(s)),
    e.variant("Raid", withValue(types.struct(raid))),
    e.variant("Pay It Forward", withValue(types.struct(payItForward))),
    e.variant("Announcement", withValue(s)),
    e.variant("Charity Donation", withValue(types.struct(charityDonation))),
    e.variant("Bits Badge Tier", withValue(i)),
  ]);

  // Pin types only.
  const outcomesBegin = defineStruct("Outcomes Begin", (f) => ({
    id: f.field("id", s),
    title: f.field("title", s),
    color: f.field("Color", s),
  }));
  const topPredictors = defineStruct("Top Predictors", (f) => ({
    user_name: f.field("User Name", s),
    user_login: f.field("User Login", s),
    user_id: f.field("User ID", s),
    channel_points_won: f.field("Channel Points Won", opt(i)),
    channel_points_used: f.field("Channel Points Used", i),
  }));
  const outcomesProgress = defineStruct("Outcomes Progress", (f) => ({
    id: f.field("id", s),
    title: f.field("title", s),
    color: f.field("Color", s),
    users: f.field("Users", i),
    channel_points: f.field("Channel Points", i),
    top_predictors: f.field("Top Predictors", types.list(types.struct(topPredictors))),
  }));
  const choice = defineStruct("Choice", (f) => ({
    id: f.field("id", s),
    title: f.field("title", s),
    channel_points_votes: f.field("Channel Points Votes", i),
    votes: f.field("votes", i),
  }));
  const pollBeginChoice = defineStruct("Poll Begin Choice", (f) => ({ id: f.field("id", s), title: f.field("title", s) }));
  const emotes = defineStruct("Emotes", (f) => ({ id: f.field("id", s), begin: f.field("begin", i), end: f.field("end", i) }));

  return {
    registered: [
      predictionStatus,
      contribution,
      sub,
      resub,
      giftSub,
      communityGiftSub,
      giftPaidUpgrade,
      raid,
      payItForward,
      amount,
      charityDonation,
      broadcaster,
      chatter,
      emote,
      mention,
      cheermote,
      messageFragment,
      badges,
      message,
      chatNotification,
    ],
    predictionStatus,
    contribution,
    sub,
    resub,
    giftSub,
    communityGiftSub,
    giftPaidUpgrade,
    raid,
    payItForward,
    charityDonation,
    broadcaster,
    chatter,
    badges,
    message,
    chatNotification,
    outcomesBegin,
    outcomesProgress,
    choice,
    pollBeginChoice,
    emotes,
  };
}

export type EventSubTypes = ReturnType<typeof createEventSubTypes>;

export function registerEventSubTypes(pkg: Package, definitions: EventSubTypes): void {
  for (const definition of definitions.registered) pkg.registerType(definition);
}
