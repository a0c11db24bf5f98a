// Discord's fixed addresses. Every use passes them through `serviceUrl`, so a test build can
// point them at stand-ins.
export const discordApiRoot = "https://discord.com/api/v10";
export const discordGatewayUrl = "wss://gateway.discord.gg";
