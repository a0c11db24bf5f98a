import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { freshFolders, startApp, type RunningApp } from "../lib/app";
import { projectText, startWithProject, type Link, type NodeSpec } from "../lib/storedProject";
import { signedInTwitchEnv, startSignedInTwitch } from "../lib/twitchAccount";
import { until } from "../lib/until";
import { endpointsHookBuilt } from "../standins/endpointsFile";
import type { TwitchStandin } from "../standins/twitch";
import { signedInStorage, type WebServiceStandin } from "../standins/webService";

// A Helix action node in a graph of the running app: a chat line is answered with the display
// name Helix gives for its sender's login.
const me = { id: "7001", login: "streamer", display_name: "Streamer" };
const viewer = { id: "7002", login: "viewer", display_name: "ViewerOnHelix" };

let twitch: TwitchStandin;
let service: WebServiceStandin;
let app: RunningApp;

beforeAll(async () => {
  if (!endpointsHookBuilt) return;
  const stand = await startSignedInTwitch(me);
  ({ twitch, service } = stand);
  // Known to Helix's user lookup; this token is never sent by the app.
  twitch.tokens.set("viewer-token", viewer);
  const folders = freshFolders();
  app = await startApp({ folders, env: signedInTwitchEnv(folders, stand) });
});

afterAll(async () => {
  await app?.dispose();
  await twitch?.close();
  await service?.close();
});

const channelResource = { pkg: "Twitch Events", type: "Twitch Channel", id: 60, name: "MyChan", value: "MyChan" };
const accountResource = { pkg: "Twitch Events", type: "Twitch Account", id: 61, name: "Me", sourceId: me.id };

describe.skipIf(!endpointsHookBuilt)("Twitch Helix nodes in the running app (needs a host that reads its endpoint file)", () => {
  it("answers a chat line with the display name of its sender's login", async () => {
    const chatProperties = { channel: 60, sender: 61 };
    const nodes: NodeSpec[] = [
      { id: 10, package: "Twitch Events", schema: "Chat Message", properties: chatProperties },
      { id: 11, package: "Twitch Events", schema: "Get User By Login", properties: { account: 61 } },
      { id: 12, package: "Twitch Events", schema: "Send Chat Message", properties: chatProperties },
    ];
    const links: Link[] = [
      [10, "exec", 11, "exec"],
      [10, "username", 11, "login"],
      [11, "exec", 12, "exec"],
      [11, "displayName", 12, "message"],
    ];
    const stored = { ...signedInStorage(service), "packages.twitch": JSON.stringify({ [me.id]: { chat: true } }) };
    await startWithProject(app, "Greeter", projectText("Greeter", nodes, links, [channelResource, accountResource]), stored);
    const connection = await until(
      async () => twitch.chat.connections.filter((c) => !c.closed && c.user).at(-1),
      Boolean,
      "the chat login",
      30_000,
    );
    await until(async () => connection!.channels.has("#mychan"), Boolean, "the JOIN", 30_000);

    twitch.chat.say("mychan", viewer, "hello");
    await until(
      async () => connection!.lines.filter((l) => l.startsWith("PRIVMSG")),
      (l) => l.length > 0,
      "the answer",
      30_000,
    );
    expect(connection!.lines.filter((l) => l.startsWith("PRIVMSG"))).toEqual(["PRIVMSG #mychan :ViewerOnHelix"]);
    const lookup = twitch.requests.filter((r) => r.path === "/helix/users" && r.query.has("login"));
    expect(lookup.map((r) => [r.method, r.query.toString(), r.headers.authorization])).toEqual([
      ["GET", "login=viewer", "Bearer first-token"],
    ]);
  });
});
