export { createDiscordPackage } from "./package";
export type { DiscordContext } from "./context";
export type { Bot, DiscordAccount } from "./records";
