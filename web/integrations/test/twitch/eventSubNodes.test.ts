import { describe, expect, it } from "vitest";
import { Core, jsonToJs, typedToJson, types, type RunContext } from "@kestrolune/engine";
import { createTwitchPackage } from "../../src/twitch";
import { chatNotice } from "../../src/twitch/chatNotification";
import type { TableIO } from "../../src/twitch/eventSubNodeBuilder";
import { eventSubNodeDefinitions } from "../../src/twitch/eventSubNodes";
import { createEventSubTypes } from "../../src/twitch/eventSubTypes";
import { eventValue } from "../../src/twitch/eventValue";
import { eventFixtures, raidNotice } from "../../../../e2e/standins/twitchEventFixtures";

const definitions = createEventSubTypes();
const nodes = eventSubNodeDefinitions(definitions);

/** Runs a node's output table on an event; answers the outputs in their JSON form, and whether it failed. */
function outputsOf(name: string, event: unknown): { outputs: Record<string, unknown>; error?: string } {
  const node = nodes.find((n) => n.name === name)!;
  const pins = node.createIO({ dataOutput: (args: { id: string; type: unknown }) => args } as never) as unknown as {
    outputs: { id: string; type: Parameters<typeof typedToJson>[0] }[];
  };
  const outputs: Record<string, unknown> = {};
  const run = {
    setOutput: (pin: { id: string; type: Parameters<typeof typedToJson>[0] }, value: unknown) =>
      void (outputs[pin.id] = jsonToJs(typedToJson(pin.type, value))),
  } as unknown as RunContext;
  try {
    node.run(run, pins as unknown as TableIO, event);
    return { outputs };
  } catch (error) {
    return { outputs, error: (error as Error).message };
  }
}

describe("the EventSub nodes", () => {
  it("are the 39 nodes and 20 registered types, in order, after the package's other registrations", () => {
    const core = new Core({ fetch: globalThis.fetch });
    const pkg = createTwitchPackage(core);
    const eventNodes = [...pkg.schemas.values()].filter((schema) => schema.type === "event" && schema.properties.account !== undefined);
    expect(eventNodes.map((schema) => schema.name)).toEqual(eventFixtures.map((fixture) => fixture.node));
    // The Helix action nodes register theirs first.
    const helixTypes = ["Redemption", "Redemption Status", "User Type", "Broadcaster Type", "Announcement Color", "Reward", "Time Period"];
    expect([...pkg.structs.keys(), ...pkg.enums.keys()].filter((name) => !helixTypes.includes(name)).sort()).toEqual(
      definitions.registered.map((d) => d.name).sort(),
    );
    expect(definitions.registered.map((d) => d.name)).toEqual([
      "Prediction Status",
      "Contribution",
      "Sub",
      "Resub",
      "Gift Sub",
      "Community Gift Sub",
      "Gift Paid Upgrade",
      "Raid",
      "Pay It Forward",
      "Amount",
      "Charity Donation",
      "Broadcaster",
      "Chatter",
      "Emote",
      "Mention",
      "Cheermote",
      "MessageFragment",
      "Badges",
      "Message",
      "Channel Chat Notification",
    ]);
  });

  it.each(eventFixtures.map((f) => [f.node, f] as const))("%s sets its outputs from the event", (_name, fixture) => {
    expect(nodes.find((n) => n.name === fixture.node)!.event).toBe(fixture.type);
    expect(outputsOf(fixture.node, fixture.event)).toEqual({ outputs: fixture.outputs });
  });

  it("missing members give None for options and empty values otherwise; emotes absent or null give None", () => {
    expect(outputsOf("User Banned", {}).outputs).toMatchObject({ channelId: "", permanent: false, ends: null });
    const redemption = (message: unknown) =>
      outputsOf("Channel Points Automatic Redemption Redeemed", { reward: { type: "t" }, message }).outputs.emotes;
    expect([redemption({ text: "x" }), redemption({ text: "x", emotes: null }), redemption({ text: "x", emotes: [] })]).toEqual([
      null,
      null,
      [],
    ]);
  });
});

describe("the chat notification's notice", () => {
  const noticeType = types.enum(definitions.chatNotification);
  const gifter = { gifter_is_anonymous: false, gifter_user_id: "5", gifter_user_name: "Gi", gifter_user_login: "gi" };
  it.each([
    [
      "sub",
      { sub: { sub_tier: "1000", is_prime: true, duration_months: 1 } },
      "Sub",
      { sub_Tier: "1000", is_prime: true, duration_months: 1 },
    ],
    [
      "resub",
      {
        resub: {
          cumulative_months: 10,
          duration_months: 1,
          streak_months: 4,
          sub_tier: "2000",
          is_prime: false,
          is_gift: true,
          gifter_is_anonymous: true,
          gifter_user_id: null,
        },
      },
      "Resub",
      {
        cumulative_months: 10,
        duration_months: 1,
        streak_months: 4,
        sub_tier: "2000",
        is_prime: false,
        is_gift: true,
        gifter_is_anonymous: true,
        gifter_user_id: null,
        gifter_user_name: null,
        gifter_user_login: null,
      },
    ],
    [
      "sub_gift",
      {
        sub_gift: {
          duration_months: 1,
          cumulative_total: null,
          recipient_user_id: "6",
          recipient_user_name: "Re",
          recipient_user_login: "re",
          sub_tier: "1000",
          community_gift_id: "cg",
        },
      },
      "Sub Gift",
      {
        sub_tier: "1000",
        cumulative_total: null,
        duration_months: 1,
        recipient_user_name: "Re",
        recipient_user_id: "6",
        recipient_user_login: "re",
        community_gift_id: "cg",
      },
    ],
    [
      "community_sub_gift",
      { community_sub_gift: { id: "cg", total: 5, sub_tier: "1000", cumulative_total: 20 } },
      "Community Sub Gift",
      { id: "cg", total: 5, sub_tier: "1000", cumulative_total: 20 },
    ],
    ["gift_paid_upgrade", { gift_paid_upgrade: gifter }, "Gift Paid Upgrade", gifter],
    ["prime_paid_upgrade", { prime_paid_upgrade: { sub_tier: "1000" } }, "Prime Paid Upgrade", "1000"],
    ["raid", raidNotice, "Raid", raidNotice.raid],
    ["pay_it_forward", { pay_it_forward: gifter }, "Pay It Forward", gifter],
    [
      "charity_donation",
      { charity_donation: { charity_name: "Trees", amount: { value: 500, decimal_places: 2, currency: "USD" } } },
      "Charity Donation",
      { charity_name: "Trees", amount: { value: 500, decimal_places: 2, currency: "USD" } },
    ],
    ["bits_badge_tier", { bits_badge_tier: { tier: 1000 } }, "Bits Badge Tier", 1000],
    ["announcement", { announcement: { color: "PRIMARY" } }, "Announcement", "PRIMARY"],
  ])("%s gives its variant", (type, event, variant, value) => {
    const notice = eventValue(noticeType, chatNotice({ ...event, notice_type: type }));
    expect(jsonToJs(typedToJson(noticeType, notice))).toEqual({ variant, data: { value } });
  });

  it("an unknown notice type fails the run after every other output is set", () => {
    const { outputs, error } = outputsOf("Channel Chat Notification", { ...raidNotice, notice_type: "unraid" });
    expect(error).toBe('Unknown notice type "unraid"');
    expect(Object.keys(outputs)).toEqual([
      "broadcaster",
      "chatter",
      "chatterAnonymous",
      "color",
      "badges",
      "systemMessage",
      "messageid",
      "message",
      "noticeType",
    ]);
  });

  it("message fragments carry their optional cheermote, emote and mention", () => {
    const fragments = [
      { type: "cheermote", text: "Cheer1", cheermote: { prefix: "Cheer", bits: 1, tier: 1 }, emote: null, mention: null },
      {
        type: "emote",
        text: "Kappa",
        cheermote: null,
        emote: { id: "25", emote_set_id: "0", owner_id: "1", format: ["static"] },
        mention: null,
      },
      { type: "mention", text: "@fan", mention: { user_id: "12", user_name: "Fan", user_login: "fan" } },
    ];
    const { outputs } = outputsOf("Channel Chat Notification", { ...raidNotice, message: { text: "Cheer1 Kappa @fan", fragments } });
    expect(outputs.message).toEqual({
      text: "Cheer1 Kappa @fan",
      fragments: [fragments[0], fragments[1], { ...fragments[2], cheermote: null, emote: null }],
    });
  });
});
