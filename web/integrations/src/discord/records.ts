// The records this package reads from Discord and keeps in storage.
import { z } from "zod";
import type { Credential } from "@kestrolune/engine";
import type { Account } from "../shared/account";

/** The part of a Discord user record the package reads; other fields are kept as sent. */
export const discordUserSchema = z.looseObject({ id: z.string(), username: z.string() });
export type DiscordUser = z.infer<typeof discordUserSchema>;

export type DiscordAccount = Account<DiscordUser>;

/** A loaded bot: the typed token and the bot's own user record. */
export interface Bot {
  token: string;
  data: DiscordUser;
}

export type DiscordAuth = { type: "bot"; token: string } | { type: "cred"; cred: Credential };

export const storageKey = "packages.discord";

export const storedSettingsSchema = z.object({
  bots: z.record(z.string(), z.object({ token: z.string(), gateway: z.boolean().optional() })),
  users: z.array(z.string()),
});
export type StoredSettings = z.infer<typeof storedSettingsSchema>;

export const defaultSettings = (): StoredSettings => ({ bots: {}, users: [] });

/** Ids go into REST paths only as decimal snowflakes, so an input cannot change the route. */
export function snowflake(input: string): string {
  if (!/^\d{1,20}$/.test(input)) throw new Error(`Not a Discord ID: ${input}`);
  return input;
}
