import { describe, expect, it } from "vitest";
import { readSocketEvent } from "../../src/streamlabs/events";

const youtube = (type: string, first: unknown) => ({ type, for: "youtube_account", message: [first] });

describe("socket events", () => {
  it.each([
    [
      "a donation's numeric text amount",
      { type: "donation", for: "streamlabs", message: [{ name: "Ann", amount: "12.50", currency: "USD" }] },
      { name: "donation", data: { name: "Ann", amount: 12.5, currency: "USD" } },
    ],
    [
      "a donation's amount sent as a number",
      { type: "donation", message: [{ name: "Bo", amount: 7 }] },
      { name: "donation", data: { name: "Bo", amount: 7 } },
    ],
    [
      "a donation with null fields and extra ones",
      { type: "donation", message: [{ name: null, amount: null, _id: "x", priority: 10 }, { ignored: true }] },
      { name: "donation", data: { name: null } },
    ],
    [
      "a membership's months",
      youtube("subscription", { name: "Cy", months: "3", membershipLevelName: "Gold" }),
      { name: "subscription", data: { name: "Cy", months: 3, membershipLevelName: "Gold" } },
    ],
    [
      "a Super Chat's amount, kept as text even when sent as a number",
      youtube("superchat", { name: "Di", amount: 5, displayString: "$5.00" }),
      { name: "superchat", data: { name: "Di", amount: "5", displayString: "$5.00" } },
    ],
    [
      "a gifter's message, by its count",
      youtube("membershipGift", {
        name: "Ed",
        giftMembershipsCount: "5",
        giftMembershipsLevelName: "Gold",
        membershipMessageId: "g1",
        youtubeMembershipGiftId: "x",
      }),
      {
        name: "membershipGiftStart",
        data: { name: "Ed", giftMembershipsCount: 5, giftMembershipsLevelName: "Gold", membershipMessageId: "g1" },
      },
    ],
    [
      "a giftee's message, without a count",
      youtube("membershipGift", {
        name: "Fay",
        membershipLevelName: "Gold",
        youtubeMembershipGiftId: "gift-7",
        giftMembershipsCount: null,
      }),
      { name: "membershipGift", data: { name: "Fay", membershipLevelName: "Gold", youtubeMembershipGiftId: "gift-7" } },
    ],
  ])("reads %s", (_what, value, expected) => {
    const read = readSocketEvent(value);
    expect(read?.name).toBe(expected.name);
    // Absent fields come out undefined; compare what is there.
    expect(Object.fromEntries(Object.entries(read!.data).filter(([, v]) => v !== undefined))).toEqual(expected.data);
  });

  it.each([
    ["a Super Chat not for YouTube", { type: "superchat", for: "twitch_account", message: [{ name: "x" }] }],
    ["an event type the package has no node for", { type: "follow", for: "twitch_account", message: [{ name: "x" }] }],
    ["a donation without messages", { type: "donation", message: [] }],
    ["a donation whose message is not a list", { type: "donation", message: { name: "x" } }],
    ["a donation whose amount is not a number", { type: "donation", message: [{ amount: "lots" }] }],
    ["a donation whose name is not text", { type: "donation", message: [{ name: 5 }] }],
    ["a gifter's count that is not a number", youtube("membershipGift", { giftMembershipsCount: "five" })],
    ["no object at all", "donation"],
  ])("drops %s", (_what, value) => {
    expect(readSocketEvent(value)).toBeUndefined();
  });
});
