// The socket API's "event" message, checked before use. Only the first element of `message`
// is read; fields not listed are dropped. Counts and amounts arrive as numeric strings or as
// JSON numbers: both are taken, as a donation lost for its number type would be lost money.
import { z } from "zod";

const text = z.string().nullish();

/** A numeric field: a numeric string or a number, as a finite number. */
const numeric = z
  .union([z.string(), z.number()])
  .nullish()
  .transform((value) => (value === null || value === undefined ? undefined : Number(value)))
  .refine((value) => value === undefined || Number.isFinite(value), "not a number");

/** A text field that may arrive as a number (the Super Chat amount), kept as text. */
const numericText = z
  .union([z.string(), z.number()])
  .nullish()
  .transform((value) => (value === null || value === undefined ? undefined : String(value)));

const donation = z.object({
  name: text,
  currency: text,
  formattedAmount: text,
  message: text,
  from: text,
  fromId: text,
  amount: numeric,
});

const membership = z.object({ name: text, message: text, membershipLevelName: text, months: numeric });

const superchat = z.object({ name: text, currency: text, displayString: text, amount: numericText, comment: text });

const gifter = z.object({
  name: text,
  channelUrl: text,
  giftMembershipsLevelName: text,
  membershipMessageId: text,
  giftMembershipsCount: numeric,
});

const giftee = z.object({
  name: text,
  channelUrl: text,
  membershipLevelName: text,
  message: text,
  youtubeMembershipGiftId: text,
  membershipMessageId: text,
});

const firstOf = <S extends z.ZodType>(element: S) => z.tuple([element], z.unknown());

const socketEventSchema = z.discriminatedUnion("type", [
  z.object({ type: z.literal("donation"), message: firstOf(donation) }),
  z.object({ type: z.literal("subscription"), for: z.literal("youtube_account"), message: firstOf(membership) }),
  z.object({ type: z.literal("superchat"), for: z.literal("youtube_account"), message: firstOf(superchat) }),
  z.object({ type: z.literal("membershipGift"), for: z.literal("youtube_account"), message: firstOf(z.record(z.string(), z.unknown())) }),
]);

export type DonationEvent = z.output<typeof donation>;
export type MembershipEvent = z.output<typeof membership>;
export type SuperchatEvent = z.output<typeof superchat>;
export type GifterEvent = z.output<typeof gifter>;
export type GifteeEvent = z.output<typeof giftee>;

export interface PackageEvent {
  name: "donation" | "subscription" | "superchat" | "membershipGift" | "membershipGiftStart";
  data: DonationEvent | MembershipEvent | SuperchatEvent | GifterEvent | GifteeEvent;
}

const present = (value: unknown) => value !== undefined && value !== null;

/** The package event for a socket "event" value, or undefined for one that does not fit. */
export function readSocketEvent(value: unknown): PackageEvent | undefined {
  const checked = socketEventSchema.safeParse(value);
  if (!checked.success) return undefined;
  const event = checked.data;
  if (event.type === "membershipGift") {
    // A gifter's message carries the count; a giftee's does not.
    const raw = event.message[0];
    if (present(raw.giftMembershipsCount)) {
      const parsed = gifter.safeParse(raw);
      return parsed.success ? { name: "membershipGiftStart", data: parsed.data } : undefined;
    }
    const parsed = giftee.safeParse(raw);
    return parsed.success ? { name: "membershipGift", data: parsed.data } : undefined;
  }
  return { name: event.type, data: event.message[0] };
}
