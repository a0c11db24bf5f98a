export { createTwitchPackage } from "./package";
export type { TwitchContext } from "./context";
export type { TwitchAuth } from "./auth";
export type { HelixClient } from "./helixClient";
export type { TwitchChat, ChatClientState } from "./chat";
export type { TwitchEventSub, EventSubStatus } from "./eventSub";
export type { TwitchAccount, TwitchUser } from "./records";
export type { TwitchResources } from "./resources";
