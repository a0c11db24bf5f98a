// The "Notice" of a chat notification: the enum variant its notice_type names, holding the
// event member of the same name (or one field of it).
import { member } from "./eventValue";

/** notice_type to its variant and to what the variant holds, read from the event. */
const notices: Record<string, [variant: string, read: (event: unknown) => unknown]> = {
  sub: [
    "Sub",
    (event) => {
      const sub = member(event, "sub");
      return { sub_Tier: member(sub, "sub_tier"), is_prime: member(sub, "is_prime"), duration_months: member(sub, "duration_months") };
    },
  ],
  resub: ["Resub", (event) => member(event, "resub")],
  sub_gift: ["Sub Gift", (event) => member(event, "sub_gift")],
  community_sub_gift: ["Community Sub Gift", (event) => member(event, "community_sub_gift")],
  gift_paid_upgrade: ["Gift Paid Upgrade", (event) => member(event, "gift_paid_upgrade")],
  prime_paid_upgrade: ["Prime Paid Upgrade", (event) => member(event, "prime_paid_upgrade.sub_tier")],
  raid: ["Raid", (event) => member(event, "raid")],
  pay_it_forward: ["Pay It Forward", (event) => member(event, "pay_it_forward")],
  charity_donation: ["Charity Donation", (event) => member(event, "charity_donation")],
  bits_badge_tier: ["Bits Badge Tier", (event) => member(event, "bits_badge_tier.tier")],
  announcement: ["Announcement", (event) => member(event, "announcement.color")],
};

/** The notice as { variant, value } for the "Channel Chat Notification" enum; an unlisted type fails. */
export function chatNotice(event: unknown): { variant: string; value: unknown } {
  const noticeType = member(event, "notice_type");
  const notice = typeof noticeType === "string" && Object.hasOwn(notices, noticeType) ? notices[noticeType] : undefined;
  if (notice === undefined) throw new Error(`Unknown notice type "${String(noticeType)}"`);
  const [variant, read] = notice;
  return { variant, value: read(event) };
}
