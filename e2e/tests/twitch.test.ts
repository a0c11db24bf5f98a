import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { freshFolders, saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { installFakeBrowser, type FakeBrowser } from "../lib/fakeBrowser";
import { centerOf, clickAt, keys, pressKey } from "../lib/input";
import { clickPanelButton, clickPanelButtonNear, openSettingsPanel, panelText } from "../lib/settingsPanel";
import { printedTexts, printOutputOpen, projectText, reloadOverStorage, startWithProject, type NodeSpec } from "../lib/storedProject";
import { signedInTwitchEnv, startSignedInTwitch } from "../lib/twitchAccount";
import { until } from "../lib/until";
import { endpointsHookBuilt } from "../standins/endpointsFile";
import { type ChatConnection, type TwitchStandin } from "../standins/twitch";
import { makeCredential, signedInStorage, type WebServiceStandin } from "../standins/webService";

// The Twitch Events package's accounts, chat and panel in the running app, against the Helix,
// chat and web-service stand-ins.
const me = { id: "7001", login: "streamer", display_name: "Streamer" };
const viewer = { id: "7002", login: "viewer", display_name: "Viewer" };
const banned = { id: "7003", login: "banned", display_name: "Banned" };
const suspended = "The account is suspended";

let twitch: TwitchStandin;
let service: WebServiceStandin;
let app: RunningApp;
let browser: FakeBrowser;

beforeAll(async () => {
  if (!endpointsHookBuilt) return;
  const stand = await startSignedInTwitch(me);
  ({ twitch, service } = stand);
  const folders = freshFolders();
  browser = installFakeBrowser(folders);
  app = await startApp({ folders, env: { ...signedInTwitchEnv(folders, stand), ...browser.env } });
});

afterAll(async () => {
  await app?.dispose();
  await twitch?.close();
  await service?.close();
});

// A channel is a typed-in name, held as the item's value; the account is chosen from the loaded ones.
const channelResource = { pkg: "Twitch Events", type: "Twitch Channel", id: 60, name: "MyChan", value: "MyChan" };
const accountResource = { pkg: "Twitch Events", type: "Twitch Account", id: 61, name: "Me", sourceId: me.id };

/**
 * `nodeCount` "Chat Message" nodes each printing the text, all at one place on the canvas; with
 * a reply, the first then says it as the account.
 */
function chatProject(name: string, nodeCount: number, reply?: string) {
  const nodes: NodeSpec[] = [];
  const links: [number, string, number, string][] = [];
  for (let i = 0; i < nodeCount; i++) {
    const base = 10 * (i + 1);
    nodes.push(
      { id: base, package: "Twitch Events", schema: "Chat Message", properties: { channel: 60, sender: 61 }, position: [0, 200 * i] },
      { id: base + 1, package: "Utils", schema: "Print", defaultValues: { input: "" }, position: [400, 200 * i] },
    );
    links.push([base, "exec", base + 1, "exec"], [base, "message", base + 1, "input"]);
  }
  if (reply !== undefined) {
    nodes.push({
      id: 12,
      package: "Twitch Events",
      schema: "Send Chat Message",
      properties: { channel: 60, sender: 61 },
      defaultValues: { message: reply },
      position: [700, 0],
    });
    links.push([11, "exec", 12, "exec"]);
  }
  return projectText(name, nodes, links, [channelResource, accountResource]);
}

const chatStored = () => ({ ...signedInStorage(service), "packages.twitch": JSON.stringify({ [me.id]: { chat: true } }) });
const liveConnection = (from = 0) =>
  twitch.chat.connections
    .slice(from)
    .filter((c) => !c.closed && c.user)
    .at(-1);
const passLine = (c: ChatConnection) => c.lines.find((l) => l.startsWith("PASS "));
const stored = () => app.session.execute<string | null>("return localStorage.getItem('packages.twitch')");

/**
 * Selects the node by its header and deletes it with the Delete key, as a user would. The event
 * nodes sit apart, so two deletions in a row never land on one spot and read as a double click
 * (which opens the title's rename field and takes the Delete key).
 */
async function deleteNode(id: number): Promise<void> {
  await clickAt(app.session, await centerOf(app.session, `[data-node-header="${id}"]`));
  await pressKey(app.session, keys.delete);
  await until(() => app.session.execute<boolean>(`return !document.querySelector('[data-node="${id}"]')`), Boolean, `node ${id} gone`);
}

describe.skipIf(!endpointsHookBuilt)("Twitch chat in the running app (needs a host that reads its endpoint file)", () => {
  it("restarts into chat, joins MyChan once for two nodes, fires both on a viewer's message and neither on its own; a line break stays in one line", async () => {
    await startWithProject(app, "Chat", chatProject("Chat", 2, "my own words\r\nPART #mychan"), { ...printOutputOpen, ...chatStored() });
    const connection = await until(async () => liveConnection(), Boolean, "the chat login", 30_000);
    await until(async () => connection!.channels.has("#mychan"), Boolean, "the JOIN", 30_000);
    expect(connection!.lines.filter((l) => l.startsWith("JOIN"))).toEqual(["JOIN #mychan"]);
    twitch.chat.say("mychan", viewer, "hi there");
    await until(
      () => printedTexts(app),
      (t) => t.filter((x) => x === "hi there").length === 2,
      "both nodes' prints",
    );
    // The first chain answers through the account's own client, which hands its own line back as a
    // message of its own (the server never echoes it); that message must start neither node.
    // The reply's line break went out as a space: one PRIVMSG, and the channel is kept.
    await until(async () => connection!.lines.includes("PRIVMSG #mychan :my own words PART #mychan"), Boolean, "the account's reply");
    // The own message is handed back as the reply goes out; a viewer's later message, printed by
    // both nodes, comes after it.
    twitch.chat.say("mychan", viewer, "and then");
    const printed = await until(
      () => printedTexts(app),
      (t) => t.filter((x) => x === "and then").length === 2,
      "both nodes' prints of the later message",
    );
    expect(printed).not.toContain("my own words PART #mychan");
    expect(connection!.lines.filter((l) => l.startsWith("PART"))).toEqual([]);
    expect(connection!.channels.has("#mychan")).toBe(true);
  });

  it("keeps the channel while one of two nodes is left and leaves it when both are deleted", async () => {
    await startWithProject(app, "Delete", chatProject("Delete", 2), { ...printOutputOpen, ...chatStored() });
    const from = twitch.chat.connections.length;
    const connection = await until(
      async () => liveConnection(from),
      (c) => c?.channels.has("#mychan") === true,
      "the JOIN",
      30_000,
    );
    await deleteNode(20);
    // The node left still hears the channel.
    twitch.chat.say("mychan", viewer, "still here");
    await until(
      () => printedTexts(app),
      (t) => t.includes("still here"),
      "the print of the node left",
    );
    expect(connection!.lines.filter((l) => l.startsWith("PART"))).toEqual([]);
    expect(connection!.channels.has("#mychan")).toBe(true);
    await deleteNode(10);
    await until(
      async () => connection!.lines.filter((l) => l.startsWith("PART")),
      (parts) => parts.length > 0,
      "the PART",
      30_000,
    );
    expect(connection!.lines.filter((l) => l.startsWith("PART"))).toEqual(["PART #mychan"]);
  });

  it("logs in again with the token the web service holds now, and after a refused login with a refreshed one", async () => {
    // Counted before the start: its login may open before the start is done.
    let from = twitch.chat.connections.length;
    await startWithProject(app, "Rotate", chatProject("Rotate", 1), { ...printOutputOpen, ...chatStored() });
    await until(async () => liveConnection(from), Boolean, "the chat login", 30_000);

    // The web service rotated the token: the reconnect after a dropped connection uses the new one.
    service.credentials = [makeCredential("twitch", me.id, me.display_name, "second-token")];
    twitch.tokens.set("second-token", me);
    from = twitch.chat.connections.length;
    twitch.chat.dropAll();
    const rotated = await until(async () => liveConnection(from), Boolean, "the login after the drop", 30_000);
    expect(passLine(rotated!)).toBe("PASS oauth:second-token");
    await until(async () => rotated!.channels.has("#mychan"), Boolean, "the channel joined again", 30_000);

    // Chat now refuses that token: one refresh, then a login with the refreshed token.
    twitch.tokens.delete("second-token");
    const refreshes = service.refreshes.length;
    from = twitch.chat.connections.length;
    twitch.chat.dropAll();
    const refreshed = await until(async () => liveConnection(from), Boolean, "the login after the refresh", 30_000);
    expect(passLine(refreshed!)).toMatch(new RegExp(`^PASS oauth:twitch-${me.id}-refreshed-\\d+$`));
    expect(twitch.chat.connections.slice(from).some((c) => passLine(c) === "PASS oauth:second-token" && !c.user)).toBe(true);
    expect(service.refreshes.slice(refreshes)).toEqual([`twitch:${me.id}`]);
  });

  it("the panel enables an account past a 401, shows a refused one's failure, connects and disconnects chat, and opens the credentials page", async () => {
    // The account's token has expired at Twitch; the banned account's user lookup is refused.
    service.credentials = [
      makeCredential("twitch", me.id, me.display_name, "expired-token"),
      makeCredential("twitch", banned.id, banned.display_name, "banned-token"),
    ];
    twitch.tokens.set("banned-token", banned);
    twitch.forbidden.set("banned-token", suspended);
    await startWithProject(app, "Panel", chatProject("Panel", 1), signedInStorage(service));
    await openSettingsPanel(app, "Twitch Events");
    await until(
      () => panelText(app),
      (t) => t.includes("Streamer") && t.includes("Banned"),
      "the Twitch credentials",
      30_000,
    );
    expect(await stored()).toBeNull();

    const refreshes = service.refreshes.length;
    await clickPanelButton(app, "Enable", "Streamer");
    await until(
      () => panelText(app),
      (t) => t.includes("EventSub Disconnected") && t.includes("Chat Disconnected"),
      "the account's lines",
      30_000,
    );
    expect(service.refreshes.slice(refreshes)).toEqual([`twitch:${me.id}`]);
    expect(JSON.parse((await stored())!)).toEqual({ [me.id]: {} });

    await clickPanelButton(app, "Enable", "Banned");
    await until(
      () => panelText(app),
      (t) => t.includes(suspended),
      "the refused account's failure",
      30_000,
    );

    const from = twitch.chat.connections.length;
    await clickPanelButtonNear(app, "Connect", "Chat Disconnected");
    await until(
      () => panelText(app),
      (t) => t.includes("Chat Connected"),
      "the connected chat",
      30_000,
    );
    expect(liveConnection(from)).toBeDefined();
    expect(JSON.parse((await stored())!)).toEqual({ [me.id]: { chat: true } });
    await saveScreenshot(app.session, "twitch-panel");
    await clickPanelButtonNear(app, "Disconnect", "Chat Connected");
    await until(
      () => panelText(app),
      (t) => t.includes("Chat Disconnected"),
      "the disconnected chat",
      30_000,
    );
    expect(JSON.parse((await stored())!)).toEqual({ [me.id]: { chat: false } });

    await clickPanelButton(app, "adding credentials");
    expect(
      await until(
        async () => browser.opened(),
        (opened) => opened.length > 0,
        "the opened credentials page",
      ),
    ).toEqual([`${service.origin}/credentials`]);
  });

  it("a corrupt stored record starts with nothing enabled", async () => {
    const before = twitch.requests.length;
    await reloadOverStorage(app, { ...signedInStorage(service), "packages.twitch": "[oops" });
    // The panel shows what the package started with: the account offered to enable, no lines of its own.
    await openSettingsPanel(app, "Twitch Events");
    const shown = await until(
      () => panelText(app),
      (t) => t.includes(me.display_name) && t.includes("Enable"),
      "the account offered in the panel",
      30_000,
    );
    expect(shown).not.toMatch(/(EventSub|Chat) (Connected|Disconnected)/);
    expect(twitch.requests.length).toBe(before);
    expect(await stored()).toBe("[oops");
  });
});
