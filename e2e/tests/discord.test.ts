import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { freshFolders, saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { printedTexts, printOutputOpen, projectText, reloadOverStorage, startWithProject, type NodeSpec } from "../lib/storedProject";
import { clickPanelButton, openSettingsPanel, panelText } from "../lib/settingsPanel";
import { until } from "../lib/until";
import { discordEndpoints, startDiscord, type DiscordStandin, type GatewayConnection } from "../standins/discord";
import { endpointsEnv, endpointsHookBuilt, webServiceBase } from "../standins/endpointsFile";
import { makeCredential, signedInStorage, startWebService, type WebServiceStandin } from "../standins/webService";

// The Discord package in the running app against the Discord and web-service stand-ins.
const bot = { id: "111111111111111111", username: "Relay Bot" };
const person = { id: "333333333333333333", username: "streamer" };
const friend = { id: "555555555555555555", username: "friend", avatar: "av", banner: null };
const botToken = "bot-token-b";

let discord: DiscordStandin;
let service: WebServiceStandin;
let app: RunningApp;

beforeAll(async () => {
  if (!endpointsHookBuilt) return;
  discord = await startDiscord();
  discord.gateway.heartbeatIntervalMs = 1000; // the shortest the app accepts
  discord.tokens.set(`Bot ${botToken}`, bot);
  discord.users.set(friend.id, friend);
  // The account's first token has expired at Discord; the tokens the web service refreshes to work.
  discord.acceptBearer = (token) => (token.startsWith(`discord-${person.id}-refreshed-`) ? person : undefined);
  service = await startWebService([makeCredential("discord", person.id, person.username, "expired-token")]);
  service.refreshDelayMs = 200;
  const folders = freshFolders();
  app = await startApp({ folders, env: endpointsEnv(folders, { ...discordEndpoints(discord), [webServiceBase]: service.origin }) });
});

afterAll(async () => {
  await app?.dispose();
  await discord?.close();
  await service?.close();
});

const storedSettings = (record: unknown) => ({ ...signedInStorage(service), "packages.discord": JSON.stringify(record) });
const botResource = { pkg: "Discord", type: "Discord Bot", id: 50, name: "Bot", sourceId: bot.id };
const accountResource = { pkg: "Discord", type: "Discord Account", id: 51, name: "Account", sourceId: person.id };

/** "Discord Message" → the given nodes, in one chain, with the message's text printed first. */
function onMessage(name: string, then: NodeSpec[], links: [number, string, number, string][] = []) {
  return projectText(
    name,
    [
      { id: 1, package: "Discord", schema: "Discord Message", properties: { bot: 50 } },
      { id: 2, package: "Utils", schema: "Print", defaultValues: { input: "" } },
      ...then,
    ],
    [[1, "exec", 2, "exec"], [1, "message", 2, "input"], ...links],
    [botResource, accountResource],
  );
}

/** Records the page's reported run failures from now on. */
async function watchFailures(): Promise<void> {
  await app.session.execute(`window.__failures = [];
    const original = console.error;
    console.error = (...args) => { window.__failures.push(args.map((a) => a instanceof Error ? a.message : String(a)).join(" ")); original(...args); };`);
}
const failures = () => app.session.execute<string[]>("return window.__failures");

async function identified(after: number): Promise<GatewayConnection> {
  const found = await until(
    async () => discord.gateway.connections.slice(after).find((c) => c.identifiedAs === botToken),
    Boolean,
    "the bot's gateway identify",
    30_000,
  );
  return found!;
}

describe.skipIf(!endpointsHookBuilt)("Discord in the running app (needs a host that reads its endpoint file)", () => {
  it("restarts from the stored record: the account loads, a refused first bot does not stop the second's gateway", async () => {
    const before = discord.gateway.connections.length;
    await startWithProject(app, "Gateway", onMessage("Gateway", []), {
      ...printOutputOpen,
      ...storedSettings({
        bots: { "999999999999999999": { token: "refused", gateway: true }, [bot.id]: { token: botToken, gateway: true } },
        users: [person.id],
      }),
    });
    const connection = await identified(before);
    await until(
      async () =>
        discord.requests.some(
          (r) => r.path === "/api/v10/users/@me" && String(r.headers.authorization).startsWith(`Bearer discord-${person.id}-refreshed-`),
        ),
      Boolean,
      "the account's user record",
    );
    // The gateway's handshake: a heartbeat with null first (sent at once, before Identify), then Identify.
    const [first, second] = connection.received;
    expect(first.message).toEqual({ op: 1, d: null });
    expect(second.message).toEqual({
      op: 2,
      d: { token: botToken, intents: 33280, properties: { os: "linux", browser: "Kestrolune", device: "Kestrolune" } },
    });
    expect(await app.session.execute("return localStorage.getItem('packages.discord')")).toContain('"gateway":true');

    discord.gateway.dispatch("MESSAGE_CREATE", { type: 0, content: "hello from discord", channel_id: "1", author: friend, guild_id: "9" });
    await until(
      () => printedTexts(app),
      (texts) => texts.includes("hello from discord"),
      "the printed message",
    );
    // The next heartbeat carries the dispatch's sequence number.
    const count = connection.received.length;
    await until(async () => connection.received.slice(count).find((r) => r.message.op === 1), Boolean, "the next heartbeat");
    const heartbeat = connection.received.slice(count).find((r) => r.message.op === 1)!;
    expect(typeof heartbeat.message.d).toBe("number");
    expect(heartbeat.message.d).toBeGreaterThan(1);
    await saveScreenshot(app.session, "discord-gateway");
  });

  it("three concurrent account calls answered 401 each refresh once and succeed; a 403 fails Send Discord Message", async () => {
    const before = discord.gateway.connections.length;
    // Three graphs start on one message: each asks for the friend's user record with the expired token.
    const nodes: NodeSpec[] = [];
    const links: [number, string, number, string][] = [];
    for (const base of [10, 20, 30]) {
      nodes.push(
        { id: base, package: "Discord", schema: "Discord Message", properties: { bot: 50 } },
        { id: base + 1, package: "Discord", schema: "Get Discord User", properties: { account: 51 }, defaultValues: { userId: friend.id } },
        { id: base + 2, package: "Utils", schema: "Print", defaultValues: { input: "" } },
      );
      links.push([base, "exec", base + 1, "exec"], [base + 1, "exec", base + 2, "exec"], [base + 1, "username", base + 2, "input"]);
    }
    nodes.push(
      { id: 40, package: "Discord", schema: "Discord Message", properties: { bot: 50 } },
      {
        id: 41,
        package: "Discord",
        schema: "Send Discord Message",
        properties: { bot: 50 },
        defaultValues: { message: "hi", channelId: "66", everyone: false },
      },
    );
    links.push([40, "exec", 41, "exec"]);
    discord.forbiddenChannels.add("66");
    // An earlier restart's refresh left the web service holding a token Discord accepts; give it
    // the expired one again, so the account loads with it (one refresh for that load) and keeps it.
    service.credentials = [makeCredential("discord", person.id, person.username, "expired-token")];
    const refreshesBefore = service.refreshes.length;
    const requestsBefore = discord.requests.length;
    await startWithProject(app, "Lookups", projectText("Lookups", nodes, links, [botResource, accountResource]), {
      ...printOutputOpen,
      ...storedSettings({ bots: { [bot.id]: { token: botToken, gateway: true } }, users: [person.id] }),
    });
    await identified(before);
    await until(
      async () =>
        discord.requests
          .slice(requestsBefore)
          .some((r) => r.path === "/api/v10/users/@me" && String(r.headers.authorization).includes("-refreshed-")),
      Boolean,
      "the account's load after its refresh",
      30_000,
    );
    // The page reads that reply after the stand-in logged the request; the panel offers Disable
    // once the account is loaded.
    await openSettingsPanel(app, "Discord");
    await until(
      () => panelText(app),
      (t) => t.includes(person.username) && t.includes("Disable"),
      "the loaded account in the panel",
      30_000,
    );
    await watchFailures();
    discord.gateway.dispatch("MESSAGE_CREATE", { type: 0, content: "go", channel_id: "1", author: friend });
    await until(
      () => printedTexts(app),
      (texts) => texts.filter((t) => t === "friend").length === 3,
      "three printed user names",
      30_000,
    );
    expect(service.refreshes.slice(refreshesBefore)).toEqual(Array(4).fill(`discord:${person.id}`));
    await until(failures, (f) => f.some((text) => text.includes("Missing Permissions")), "the refused send's failure");
  });

  it("a webhook answering 204 gives Status 204", async () => {
    const before = discord.gateway.connections.length;
    await startWithProject(
      app,
      "Webhook",
      onMessage(
        "Webhook",
        [
          {
            id: 3,
            package: "Discord",
            schema: "Send Discord Webhook",
            defaultValues: { webhookUrl: `${discord.origin}/api/webhooks/1/abc`, content: "ping", username: "", avatarUrl: "", tts: false },
          },
          { id: 4, package: "Utils", schema: "Int to String", defaultValues: { int: 0 } },
          { id: 5, package: "Utils", schema: "Print", defaultValues: { input: "" } },
        ],
        [
          [2, "exec", 3, "exec"],
          [3, "exec", 5, "exec"],
          [3, "status", 4, "int"],
          [4, "string", 5, "input"],
        ],
      ),
      { ...printOutputOpen, ...storedSettings({ bots: { [bot.id]: { token: botToken, gateway: true } }, users: [] }) },
    );
    await identified(before);
    discord.gateway.dispatch("MESSAGE_CREATE", { type: 0, content: "hook it", channel_id: "1", author: friend });
    await until(
      () => printedTexts(app),
      (texts) => texts.includes("204"),
      "the printed status",
    );
    expect(discord.webhookCalls.at(-1)?.body).toContain('name="content"\r\n\r\nping');
  });

  it("the panel's Connect ends with the failure of a gateway that closes before Hello; Log Out closes the socket", async () => {
    await startWithProject(app, "Panel", onMessage("Panel", []), storedSettings({ bots: { [bot.id]: { token: botToken } }, users: [] }));
    await openSettingsPanel(app, "Discord");
    await until(
      () => panelText(app),
      (t) => t.includes("Relay Bot") && t.includes("Gateway Disconnected"),
      "the stored bot in the panel",
      30_000,
    );
    discord.gateway.closeBeforeHello = true;
    try {
      await clickPanelButton(app, "Connect");
      const shown = await until(
        () => panelText(app),
        (t) => t.includes("closed before the bot could identify"),
        "the failure",
        30_000,
      );
      expect(shown).toMatch(/Gateway Disconnected \(The gateway closed before the bot could identify\)\s*Connect/);
      await saveScreenshot(app.session, "discord-panel-failed");
    } finally {
      discord.gateway.closeBeforeHello = false;
    }

    const before = discord.gateway.connections.length;
    await clickPanelButton(app, "Connect");
    const connection = await identified(before);
    await until(
      () => panelText(app),
      (t) => t.includes("Gateway Connected"),
      "the connected gateway",
      30_000,
    );
    await saveScreenshot(app.session, "discord-panel");
    await clickPanelButton(app, "Log Out");
    await until(async () => connection.closed, Boolean, "the closed gateway socket");
    await until(
      () => panelText(app),
      (t) => !t.includes("Relay Bot"),
      "the bot gone from the panel",
    );
    expect(await app.session.execute("return localStorage.getItem('packages.discord')")).toBe(JSON.stringify({ bots: {}, users: [] }));
  });

  it("shows the bots at once while the web service has not answered; only the OAuth section waits", async () => {
    await startWithProject(app, "Slow", onMessage("Slow", []), storedSettings({ bots: { [bot.id]: { token: botToken } }, users: [] }));
    let answer!: () => void;
    service.credentialsHeld = new Promise((resolve) => (answer = resolve));
    try {
      await openSettingsPanel(app, "Discord");
      const waiting = await until(
        () => panelText(app),
        (t) => t.includes(bot.username),
        "the stored bot in the panel",
        30_000,
      );
      expect(waiting).toMatch(/^Bot\n/);
      expect(waiting).toContain("OAuth\nAsking Kestrolune Web for your Discord accounts...");
      expect(waiting).not.toContain(person.username);
      await saveScreenshot(app.session, "discord-panel-waiting");
    } finally {
      answer();
      service.credentialsHeld = undefined;
    }
    const answered = await until(
      () => panelText(app),
      (t) => t.includes(person.username),
      "the accounts once the service answers",
    );
    expect(answered).not.toContain("Asking Kestrolune Web");
  });

  it("a corrupt stored record starts with nothing and stays in storage", async () => {
    const requestsBefore = discord.requests.length;
    await reloadOverStorage(app, { ...signedInStorage(service), "packages.discord": "{bots:" });
    // The panel shows what the package started with: no bot, and the account offered to enable.
    await openSettingsPanel(app, "Discord");
    const shown = await until(
      () => panelText(app),
      (t) => t.includes(person.username) && t.includes("Enable"),
      "the account offered in the panel",
      30_000,
    );
    expect(shown).not.toContain(bot.username);
    expect(shown).not.toContain("Disable");
    expect(await app.session.execute("return localStorage.getItem('packages.discord')")).toBe("{bots:");
    expect(discord.requests.length).toBe(requestsBefore);
  });
});
