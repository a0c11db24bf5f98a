// The "Discord" package: accounts from the web service, bots from typed tokens, their
// gateway connections, and the nodes that use them.
import { createResourceType, Package, type Core } from "@kestrolune/engine";
import { createRoot } from "solid-js";
import { createDiscordContext, type DiscordContext } from "./context";
import type { OpenSocket } from "../shared/connection/pageSocket";
import { registerDiscordNodes } from "./nodes";
import { inConnections } from "../shared/connectionsHint";

export function createDiscordPackage(core: Core, openSocket?: OpenSocket): Package<DiscordContext> {
  // The package lives as long as the page: its maps and resource memos get a root of their own.
  return createRoot(() => {
    const ctx = createDiscordContext(core, openSocket);
    const pkg = new Package<DiscordContext>({ name: "Discord", ctx, SettingsUI: () => import("./Settings") });
    const account = pkg.registerResourceType(
      createResourceType({
        name: "Discord Account",
        sources: () =>
          [...ctx.auth.accounts].flatMap(([id, loaded]) => {
            const value = loaded();
            return value ? [{ id, display: value.data.username, value }] : [];
          }),
        sourcesHint: `Enable a Discord account ${inConnections("Discord")}.`,
      }),
    );
    const bot = pkg.registerResourceType(
      createResourceType({
        name: "Discord Bot",
        sources: () =>
          // Projects name a bot by its user id: the token is a secret and stays out of project
          // files. Files that named it by its token still find it, and get the id when saved.
          [...ctx.auth.bots.values()].flatMap((loaded) => {
            const value = loaded();
            return value ? [{ id: value.data.id, display: value.data.username, value, formerIds: [value.token] }] : [];
          }),
        sourcesHint: `Add a bot token ${inConnections("Discord")}.`,
      }),
    );
    registerDiscordNodes(pkg, { account, bot });
    return pkg;
  });
}
