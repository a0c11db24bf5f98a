import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { freshFolders, startApp, type RunningApp } from "../lib/app";
import { printedTexts, printOutputOpen, projectText, reloadOverStorage, startWithProject, type NodeSpec } from "../lib/storedProject";
import { until } from "../lib/until";
import { endpointsEnv, endpointsHookBuilt, webServiceBase } from "../standins/endpointsFile";
import { startTwitch, twitchEndpoints, type TwitchStandin } from "../standins/twitch";
import { makeCredential, signedInStorage, startWebService, type WebServiceStandin } from "../standins/webService";

// The Twitch Events package's accounts and chat in the running app, against the Helix, chat
// and web-service stand-ins.
const me = { id: "7001", login: "streamer", display_name: "Streamer" };
const viewer = { id: "7002", login: "viewer", display_name: "Viewer" };

let twitch: TwitchStandin;
let service: WebServiceStandin;
let app: RunningApp;

beforeAll(async () => {
  if (!endpointsHookBuilt) return;
  twitch = await startTwitch();
  service = await startWebService([makeCredential("twitch", me.id, me.display_name, "first-token")]);
  twitch.tokens.set("first-token", me);
  const folders = freshFolders();
  app = await startApp({ folders, env: endpointsEnv(folders, { ...twitchEndpoints(twitch), [webServiceBase]: service.origin }) });
});

afterAll(async () => {
  await app?.dispose();
  await twitch?.close();
  await service?.close();
});

// A channel is a typed-in name, held as the item's value; the account is chosen from the loaded ones.
const channelResource = { pkg: "Twitch Events", type: "Twitch Channel", id: 60, name: "MyChan", value: "MyChan" };
const accountResource = { pkg: "Twitch Events", type: "Twitch Account", id: 61, name: "Me", sourceId: me.id };

/** `nodeCount` "Chat Message" nodes each printing the text; the first then says `reply` as the account. */
function chatProject(name: string, nodeCount: number, reply: string) {
  const nodes: NodeSpec[] = [];
  const links: [number, string, number, string][] = [];
  for (let i = 0; i < nodeCount; i++) {
    const base = 10 * (i + 1);
    nodes.push(
      { id: base, package: "Twitch Events", schema: "Chat Message", properties: { channel: 60, sender: 61 } },
      { id: base + 1, package: "Utils", schema: "Print", defaultValues: { input: "" } },
    );
    links.push([base, "exec", base + 1, "exec"], [base, "message", base + 1, "input"]);
  }
  nodes.push({ id: 12, package: "Twitch Events", schema: "Send Chat Message", properties: { channel: 60, sender: 61 }, defaultValues: { message: reply } });
  links.push([11, "exec", 12, "exec"]);
  return projectText(name, nodes, links, [channelResource, accountResource]);
}

const chatStored = () => ({ ...signedInStorage(service), "packages.twitch": JSON.stringify({ [me.id]: { chat: true } }) });
const liveConnection = () => twitch.chat.connections.filter((c) => !c.closed && c.user).at(-1);

describe.skipIf(!endpointsHookBuilt)("Twitch chat in the running app (needs a host that reads its endpoint file)", () => {
  it("restarts into chat, joins MyChan once for two nodes, fires both on a viewer's message and neither on its own", async () => {
    await startWithProject(app, "Chat", chatProject("Chat", 2, "my own words"), { ...printOutputOpen, ...chatStored() });
    const connection = await until(async () => liveConnection(), Boolean, "the chat login", 30_000);
    await until(async () => connection!.channels.has("#mychan"), Boolean, "the JOIN", 30_000);
    expect(connection!.lines.filter((l) => l.startsWith("JOIN"))).toEqual(["JOIN #mychan"]);
    twitch.chat.say("mychan", viewer, "hi there");
    await until(() => printedTexts(app), (t) => t.filter((x) => x === "hi there").length === 2, "both nodes' prints");
    // The first chain answers through the account's own client, which hands its own line back as a
    // message of its own (the server never echoes it); that message must start neither node.
    await until(async () => connection!.lines.includes("PRIVMSG #mychan :my own words"), Boolean, "the account's reply");
    await new Promise((resolve) => setTimeout(resolve, 500));
    expect(await printedTexts(app)).not.toContain("my own words");
  });

  it("a corrupt stored record starts with nothing enabled", async () => {
    const before = twitch.requests.length;
    await reloadOverStorage(app, { ...signedInStorage(service), "packages.twitch": "[oops" });
    await until(() => app.session.execute<boolean>("return !window.__oldPage && document.querySelector('[data-testid=editor]') !== null"), Boolean, "the restarted editor", 30_000);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    expect(twitch.requests.length).toBe(before);
    expect(await app.session.execute("return localStorage.getItem('packages.twitch')")).toBe("[oops");
  });
});
