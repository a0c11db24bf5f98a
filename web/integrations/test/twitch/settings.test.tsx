import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { Core, type Credential, type Package } from "@kestrolune/engine";
import { setTestEndpoints } from "@kestrolune/bridge";
import { createTwitchPackage, type TwitchContext } from "../../src/twitch";
import { startTwitch, twitchEndpoints, type TwitchStandin } from "../../../../e2e/standins/twitch";
import { showSettingsPanel, waitFor } from "../support/settingsPanel";

// The Twitch Events panel as the Connections dialog shows it, over the package against the
// Helix and chat stand-in.
await vi.hoisted(async () => {
  // The page's socket opener takes the global WebSocket; in this process that is Node's client.
  const ws = await import("ws");
  (globalThis as { WebSocket?: unknown }).WebSocket = ws.WebSocket;
});
vi.setConfig({ testTimeout: 30_000 });

const me = { id: "7001", login: "streamer", display_name: "Streamer" };
const twitchCredential = (id: string, name: string, token: string): Credential => ({
  provider: "twitch",
  id,
  displayName: name,
  token: { access_token: token, expires_in: 3600, token_type: "bearer", issuedAt: Date.now() },
});
const credentials = [
  twitchCredential(me.id, "Streamer", "me-token"),
  { ...twitchCredential("9", "On Discord", "d"), provider: "discord" },
  twitchCredential("7003", "Banned", "banned-token"),
];

let twitch: TwitchStandin;

// The panel is loaded lazily; on a busy machine its first load alone can take longer than a wait below.
beforeAll(() => import("../../src/twitch/Settings"), 120_000);

beforeEach(async () => {
  twitch = await startTwitch();
  twitch.tokens.set("me-token", me);
  twitch.tokens.set("banned-token", { id: "7003", login: "banned", display_name: "Banned" });
  twitch.forbidden.set("banned-token", "The account is suspended");
  setTestEndpoints(twitchEndpoints(twitch));
  localStorage.clear();
});
afterEach(async () => {
  await twitch.close();
  setTestEndpoints(undefined);
});

function showPanel() {
  const core = new Core({
    api: {
      getCredentials: async () => ({ status: 200, body: credentials, headers: {} }),
      refreshCredential: async () => ({ status: 500, body: null as never, headers: {} }),
      getUser: async () => ({ status: 200, body: null, headers: {} }),
    },
  });
  const pkg: Package<TwitchContext> = core.registerPackage((c) => createTwitchPackage(c, { fetch: globalThis.fetch }));
  const { container, text } = showSettingsPanel(pkg);
  const rowOf = (name: string) => [...container.querySelectorAll("tbody tr")].find((row) => row.textContent?.includes(name));
  /** The button with this label in the innermost element around it that holds `near`. */
  const button = (label: string, near: string) =>
    [...container.querySelectorAll("button")].find((b) => b.textContent === label && b.parentElement?.textContent?.includes(near));
  return { pkg, text, rowOf, button, waitFor };
}

const stored = () => JSON.parse(localStorage.getItem("packages.twitch") ?? "null") as unknown;

describe("the Twitch Events panel", () => {
  it("lists the Twitch credentials; an enabled account gets its EventSub and chat lines, a refused one its failure", async () => {
    const panel = showPanel();
    await panel.waitFor(() => panel.rowOf("Banned"));
    expect(panel.text()).not.toContain("On Discord");
    // Says where credentials are added: the web service's page, by link and by address.
    expect(panel.text()).toContain(
      "Access more accounts by adding credentials in Kestrolune Web, on its credentials page (https://web-service.kestrolune.invalid/credentials).",
    );

    panel.rowOf("Banned")!.querySelector("button")!.click();
    await panel.waitFor(() => panel.rowOf("Banned")!.textContent!.includes("The account is suspended"));
    expect(panel.rowOf("Banned")!.querySelector("button")!.textContent).toBe("Enable");

    panel.rowOf("Streamer")!.querySelector("button")!.click();
    await panel.waitFor(() => panel.text().includes("Chat Disconnected"));
    expect(panel.text()).toContain("EventSub Disconnected");
    expect(stored()).toEqual({ [me.id]: {} });

    panel.button("Connect", "Chat Disconnected")!.click();
    expect(panel.button("Connecting...", "Chat Disconnected")?.disabled).toBe(true);
    await panel.waitFor(() => panel.text().includes("Chat Connected"));
    expect(stored()).toEqual({ [me.id]: { chat: true } });
    panel.button("Disconnect", "Chat Connected")!.click();
    await panel.waitFor(() => panel.text().includes("Chat Disconnected"));
    expect(stored()).toEqual({ [me.id]: { chat: false } });

    // The EventSub line follows the socket map; its Connect and Disconnect are the EventSub part's own.
    const enable = vi.spyOn(panel.pkg.ctx.eventSub, "enable").mockResolvedValue();
    const disable = vi.spyOn(panel.pkg.ctx.eventSub, "disable").mockImplementation((id) => void panel.pkg.ctx.eventSub.sockets.delete(id));
    panel.button("Connect", "EventSub Disconnected")!.click();
    expect(enable).toHaveBeenCalledWith(me.id);
    panel.pkg.ctx.eventSub.sockets.set(me.id, {} as WebSocket);
    await panel.waitFor(() => panel.text().includes("EventSub Connected"));
    panel.button("Disconnect", "EventSub Connected")!.click();
    expect(disable).toHaveBeenCalledWith(me.id);
    await panel.waitFor(() => panel.text().includes("EventSub Disconnected"));
    [...panel.rowOf("Streamer")!.querySelectorAll("button")].find((b) => b.textContent === "Disable")!.click();
    await panel.waitFor(() => !panel.text().includes("Chat Disconnected"));
    expect(stored()).toEqual({});
  });

  it("offers Disconnect while chat waits to retry refused logins, and Disconnect stops the retries", async () => {
    const panel = showPanel();
    await panel.waitFor(() => panel.rowOf("Streamer"));
    panel.rowOf("Streamer")!.querySelector("button")!.click();
    await panel.waitFor(() => panel.text().includes("Chat Disconnected"));
    expect(panel.button("Disconnect", "Chat Disconnected")).toBeUndefined();
    // Chat refuses the token from now on; the web service cannot refresh it.
    twitch.tokens.delete("me-token");
    panel.button("Connect", "Chat Disconnected")!.click();
    await panel.waitFor(() => panel.button("Disconnect", "Chat Disconnected"));
    expect(panel.pkg.ctx.chat.retrying(me.id)).toBe(true);
    const attempts = twitch.chat.connections.length;
    panel.button("Disconnect", "Chat Disconnected")!.click();
    // The Connect under way gives up as well.
    await panel.waitFor(() => panel.button("Connect", "Chat Disconnected"));
    expect(panel.button("Disconnect", "Chat Disconnected")).toBeUndefined();
    expect(panel.pkg.ctx.chat.retrying(me.id)).toBe(false);
    expect(stored()).toEqual({ [me.id]: { chat: false } });
    expect(twitch.chat.connections.length).toBe(attempts);
  });
});
