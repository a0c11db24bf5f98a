export { createDiscordPackage } from "./package";
export type { DiscordContext, DiscordAuthState, DiscordGateway } from "./context";
export type { Bot, DiscordAccount, DiscordAuth, DiscordUser } from "./records";
