// Twitch's fixed addresses and the application's client identifier. Every use passes the
// addresses through `serviceUrl`, so a test build can point them at stand-ins.
export const helixRoot = "https://api.twitch.tv/helix";
export const chatUrl = "wss://irc-ws.chat.twitch.tv:443";
export const eventSubUrl = "wss://eventsub.wss.twitch.tv/ws";

const configured = (import.meta as ImportMeta & { env?: Record<string, string | undefined> }).env?.VITE_KESTROLUNE_TWITCH_CLIENT_ID;

/** The application's registered client identifier, fixed when the page is built. */
export const clientId: string = configured || "kestrolunedevclient00000000000";
