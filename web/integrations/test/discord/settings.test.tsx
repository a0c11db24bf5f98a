import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { WebSocket as NodeWebSocket } from "ws";
import { Core, type Package } from "@kestrolune/engine";
import { setTestEndpoints } from "@kestrolune/bridge";
import { createDiscordPackage } from "../../src/discord";
import type { DiscordContext } from "../../src/discord/context";
import { gatewayClosedEarly } from "../../src/discord/gatewaySocket";
import { startDiscord, discordEndpoints, type DiscordStandin } from "../../../../e2e/standins/discord";
import { credential } from "./fakeDiscord";
import { showSettingsPanel, waitFor } from "../support/settingsPanel";

// The Discord panel as the Connections dialog shows it, over the package against the stand-in.
const botA = { id: "111", username: "Bot A" };
const person = { id: "333", username: "person" };

let discord: DiscordStandin;

// The panel is loaded lazily; on a busy machine its first load alone can take longer than a wait below.
beforeAll(() => import("../../src/discord/Settings"), 120_000);

beforeEach(async () => {
  discord = await startDiscord();
  discord.gateway.heartbeatIntervalMs = 60_000;
  discord.tokens.set("Bot token-a", botA);
  discord.tokens.set("Bearer acc-token", person);
  setTestEndpoints(discordEndpoints(discord));
  localStorage.clear();
});
afterEach(async () => {
  await discord.close();
  setTestEndpoints(undefined);
});
vi.setConfig({ testTimeout: 30_000 });

const openSocket = (url: string) => new NodeWebSocket(url) as unknown as WebSocket;
const twitchCredential = { ...credential("777", "t"), provider: "twitch", displayName: "twitch person" };

// "444" holds a token Discord refuses, and the web service cannot refresh it.
const listed = () => ({ status: 200, body: [credential("333", "acc-token"), twitchCredential, credential("444", "dead")], headers: {} });

function showPanel(stored?: unknown, answered: Promise<void> = Promise.resolve()) {
  if (stored !== undefined) localStorage.setItem("packages.discord", JSON.stringify(stored));
  const core = new Core({
    fetch: globalThis.fetch,
    api: {
      getCredentials: () => answered.then(listed),
      refreshCredential: async () => ({ status: 500, body: null as never, headers: {} }),
      getUser: async () => ({ status: 200, body: null, headers: {} }),
    },
  });
  const pkg: Package<DiscordContext> = core.registerPackage((c) => createDiscordPackage(c, openSocket));
  return { ...showSettingsPanel(pkg), waitFor };
}

describe("the Discord panel", () => {
  it("adds a typed bot; Connect waits on the handshake; Log Out closes the gateway and drops the bot", async () => {
    const panel = showPanel();
    await panel.waitFor(() => panel.text().includes("OAuth"));
    const input = panel.container.querySelector("input")!;
    expect([input.type, input.placeholder]).toEqual(["password", "Bot Token"]);
    input.value = "token-a";
    input.dispatchEvent(new Event("input", { bubbles: true }));
    panel.container.querySelector("form")!.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true }));
    await panel.waitFor(() => panel.text().includes("Bot A"));
    expect(panel.text()).toContain("Gateway Disconnected");
    // The typed token stays in the field.
    expect(input.value).toBe("token-a");

    panel.button("Connect")!.click();
    expect(panel.button("Connecting...")?.disabled).toBe(true);
    await panel.waitFor(() => panel.button("Disconnect"));
    expect(panel.text()).toContain("Gateway Connected");
    await panel.waitFor(() => discord.gateway.connections[0].identifiedAs === "token-a");

    panel.button("Log Out")!.click();
    await panel.waitFor(() => discord.gateway.connections[0].closed);
    expect(panel.text()).not.toContain("Bot A");
    expect(JSON.parse(localStorage.getItem("packages.discord")!)).toEqual({ bots: {}, users: [] });
  });

  it("a gateway that closes before Hello ends Connecting... and shows why; a refused token is shown too", async () => {
    const panel = showPanel({ bots: { [botA.id]: { token: "token-a" } }, users: [] });
    await panel.waitFor(() => panel.button("Connect"));
    discord.gateway.closeBeforeHello = true;
    panel.button("Connect")!.click();
    await panel.waitFor(() => panel.text().includes(gatewayClosedEarly));
    expect(panel.text()).toContain(`Gateway Disconnected (${gatewayClosedEarly})`);
    expect(panel.button("Connect")?.disabled).toBe(false);

    const input = panel.container.querySelector("input")!;
    input.value = "refused";
    input.dispatchEvent(new Event("input", { bubbles: true }));
    panel.container.querySelector("form")!.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true }));
    await panel.waitFor(() => panel.text().includes("401: Unauthorized"));
  });

  it("shows the bots while the web service has not answered: only the OAuth section waits", async () => {
    let answer!: () => void;
    const panel = showPanel({ bots: { [botA.id]: { token: "token-a" } }, users: [] }, new Promise((resolve) => (answer = resolve)));
    await panel.waitFor(() => panel.text().includes("Bot A"));
    expect(panel.container.querySelector("input")!.placeholder).toBe("Bot Token");
    expect(panel.text()).toContain("OAuthAsking Kestrolune Web for your Discord accounts...");
    answer();
    await panel.waitFor(() => panel.text().includes("user 333"));
    expect(panel.text()).not.toContain("Asking Kestrolune Web");
  });

  it("lists the Discord credentials only; Enable turns into Disable, and a failed enable says why", async () => {
    const panel = showPanel();
    await panel.waitFor(() => panel.text().includes("user 333"));
    expect(panel.text()).not.toContain("twitch person");
    const rows = () => [...panel.container.querySelectorAll("tbody tr")];
    const rowOf = (name: string) => rows().find((row) => row.textContent?.includes(name))!;

    rowOf("user 333").querySelector("button")!.click();
    expect(rowOf("user 333").querySelector("button")!.textContent).toBe("Enabling...");
    await panel.waitFor(() => rowOf("user 333").querySelector("button")!.textContent === "Disable");
    expect(JSON.parse(localStorage.getItem("packages.discord")!).users).toEqual(["333"]);
    rowOf("user 333").querySelector("button")!.click();
    await panel.waitFor(() => rowOf("user 333").querySelector("button")!.textContent === "Enable");
    expect(JSON.parse(localStorage.getItem("packages.discord")!).users).toEqual([]);

    rowOf("user 444").querySelector("button")!.click();
    await panel.waitFor(() => rowOf("user 444").textContent!.includes("Failed to refresh credential discord:444"));
    expect(rowOf("user 444").querySelector("button")!.textContent).toBe("Enable");
  });
});
