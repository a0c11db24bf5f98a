// The records this package reads from Twitch and keeps in storage.
import { z } from "zod";
import type { Account } from "../shared/account";

/** The three fields of a Helix user record the package keeps. */
export const twitchUserSchema = z.object({ id: z.string(), login: z.string(), display_name: z.string() });
export type TwitchUser = z.infer<typeof twitchUserSchema>;

export type TwitchAccount = Account<TwitchUser>;

export const storageKey = "packages.twitch";

export const accountFlagsSchema = z.object({ eventsub: z.boolean().optional(), chat: z.boolean().optional() });
export type AccountFlags = z.infer<typeof accountFlagsSchema>;

/** Account id to its connection flags; an account is enabled while it has a member. */
export const storedSettingsSchema = z.record(z.string(), accountFlagsSchema);
export type StoredSettings = z.infer<typeof storedSettingsSchema>;
