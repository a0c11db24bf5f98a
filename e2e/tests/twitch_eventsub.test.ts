import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { freshFolders, startApp, type RunningApp } from "../lib/app";
import { projectText, startWithProject, type Link, type NodeSpec } from "../lib/storedProject";
import { signedInTwitchEnv, startSignedInTwitch } from "../lib/twitchAccount";
import { until } from "../lib/until";
import { endpointsHookBuilt } from "../standins/endpointsFile";
import { sendEmpty, startHttpStandin, type HttpStandin } from "../standins/http";
import type { TwitchStandin } from "../standins/twitch";
import { eventFixtures } from "../standins/twitchEventFixtures";
import { attachEventSub, eventSubEndpoints, startEventSub, type EventSubStandin } from "../standins/twitchEventSub";
import { signedInStorage, type WebServiceStandin } from "../standins/webService";

// The Twitch Events package's EventSub in the running app, against the Helix, EventSub and
// web-service stand-ins. Each of the 39 event nodes forwards every output, as JSON text, to a
// local webhook through "Send Discord Webhook", one call per pin and a last one for the run.
const me = { id: "7001", login: "streamer", display_name: "Streamer" };

let twitch: TwitchStandin;
let eventSub: EventSubStandin;
let service: WebServiceStandin;
let hook: HttpStandin;
let app: RunningApp;

beforeAll(async () => {
  if (!endpointsHookBuilt) return;
  const stand = await startSignedInTwitch(me);
  ({ twitch, service } = stand);
  // A short keepalive timeout, so that a silent socket is noticed within seconds.
  eventSub = await startEventSub(2);
  attachEventSub(twitch, eventSub);
  hook = await startHttpStandin((request, response) => {
    if (request.method === "POST" && request.path === "/hook") sendEmpty(response, 204);
  });
  const folders = freshFolders();
  app = await startApp({ folders, env: signedInTwitchEnv(folders, stand, eventSubEndpoints(eventSub)) });
});

afterAll(async () => {
  await app?.dispose();
  await eventSub?.close();
  await twitch?.close();
  await service?.close();
  await hook?.close();
});

const accountResource = { pkg: "Twitch Events", type: "Twitch Account", id: 1, name: "Me", sourceId: me.id };

function forwardingProject(): string {
  const nodes: NodeSpec[] = [];
  const links: Link[] = [];
  let nextId = 10;
  const webhook = (label: string, content?: number): number => {
    const id = nextId++;
    nodes.push({
      id,
      package: "Discord",
      schema: "Send Discord Webhook",
      defaultValues: { webhookUrl: `${hook.origin}/hook`, username: label, content: "ran", avatarUrl: "", tts: false },
    });
    if (content !== undefined) links.push([content, "string", id, "content"]);
    return id;
  };
  eventFixtures.forEach((fixture, row) => {
    const event = nextId++;
    nodes.push({
      id: event,
      package: "Twitch Events",
      schema: fixture.node,
      properties: { account: accountResource.id },
      position: [0, row * 200],
    });
    let previous = event;
    for (const pin of [...Object.keys(fixture.outputs), null]) {
      let content: number | undefined;
      if (pin !== null) {
        const toJson = nextId++;
        const text = nextId++;
        nodes.push({ id: toJson, package: "JSON", schema: "To JSON" }, { id: text, package: "Utils", schema: "Stringify JSON" });
        links.push([event, pin, toJson, "in"], [toJson, "out", text, "in"]);
        content = text;
      }
      const call = webhook(`${fixture.node}|${pin ?? "exec"}`, content);
      links.push([previous, "exec", call, "exec"]);
      previous = call;
    }
  });
  nodes.forEach((node, index) => (node.position ??= [300 + (index % 40) * 220, 200 * Math.floor(index / 40)]));
  return projectText("EventSub", nodes, links, [accountResource]);
}

/** Every webhook call as [label, content]. */
function calls(): [string, string][] {
  return hook.requests.map((request) => {
    const fields = Object.fromEntries([...request.body.matchAll(/name="([^"]+)"\r\n\r\n([^\r]*)/g)].map((m) => [m[1], m[2]]));
    return [fields.username ?? "", fields.content ?? ""];
  });
}
const runsOf = (node: string) => calls().filter(([label]) => label === `${node}|exec`).length;
const liveConnections = () => eventSub.connections.filter((c) => !c.closed);
const follow = (login: string) => ({
  user_id: "19",
  user_login: login,
  user_name: login,
  broadcaster_user_id: me.id,
  broadcaster_user_login: me.login,
  broadcaster_user_name: me.display_name,
  followed_at: "",
});

describe.skipIf(!endpointsHookBuilt)("Twitch EventSub in the running app (needs a host that reads its endpoint file)", () => {
  it("subscribes the stored account's session to the 43 types with the welcome's session id", async () => {
    const stored = { ...signedInStorage(service), "packages.twitch": JSON.stringify({ [me.id]: { eventsub: true } }) };
    await startWithProject(app, "EventSub", forwardingProject(), stored);
    await until(
      async () => eventSub.requests.length,
      (n) => n >= 43,
      "the subscription requests",
      30_000,
    );
    await new Promise((resolve) => setTimeout(resolve, 500));
    const session = liveConnections()[0]!.sessionId;
    const requests = eventSub.requests.map((r) => r.body as { type: string; version: string; condition: unknown; transport: unknown });
    expect(requests).toHaveLength(43);
    expect(new Set(requests.map((r) => r.type)).size).toBe(43);
    for (const request of requests) {
      expect(request.version).toBe(request.type === "channel.follow" ? "2" : "1");
      expect(request.condition).toEqual({
        broadcaster_user_id: me.id,
        moderator_user_id: me.id,
        to_broadcaster_user_id: me.id,
        user_id: me.id,
      });
      expect(request.transport).toEqual({ method: "websocket", session_id: session });
    }
    expect(eventSub.requests.every((r) => r.status === 202)).toBe(true);
  });

  it("each of the 39 nodes sets its outputs and runs once per notification; a repeated message id runs nothing", async () => {
    for (const fixture of eventFixtures) eventSub.notify(fixture.type, fixture.event);
    await until(
      async () => eventFixtures.filter((f) => runsOf(f.node) > 0).length,
      (n) => n === eventFixtures.length,
      "a run of every node",
      60_000,
    );
    const seen = calls();
    for (const fixture of eventFixtures) {
      expect([fixture.node, runsOf(fixture.node)]).toEqual([fixture.node, 1]);
      for (const [pin, value] of Object.entries(fixture.outputs)) {
        const texts = seen.filter(([label]) => label === `${fixture.node}|${pin}`).map(([, text]) => JSON.parse(text) as unknown);
        expect([fixture.node, pin, texts]).toEqual([fixture.node, pin, [value]]);
      }
    }

    const again = eventSub.notify("channel.follow", follow("again"));
    eventSub.notify("channel.follow", follow("again"), again);
    await until(
      async () => runsOf("User Followed"),
      (n) => n === 2,
      "the second follow's run",
      20_000,
    );
    await new Promise((resolve) => setTimeout(resolve, 1000));
    expect(runsOf("User Followed")).toBe(2);
  });

  it("a session_reconnect moves to the new socket without new subscriptions, and events keep arriving", async () => {
    const before = liveConnections();
    expect(before).toHaveLength(1);
    eventSub.reconnect(before[0]!.sessionId);
    await until(
      async () => before[0]!.closed && liveConnections().length === 1 && liveConnections()[0] !== before[0],
      Boolean,
      "the handover",
      20_000,
    );
    expect(liveConnections()[0]!.url).toContain(`reconnect=${before[0]!.sessionId}`);
    const runs = runsOf("User Followed");
    eventSub.notify("channel.follow", follow("after-handover"));
    await until(
      async () => runsOf("User Followed"),
      (n) => n === runs + 1,
      "a run after the handover",
      20_000,
    );
    await new Promise((resolve) => setTimeout(resolve, 500));
    expect(eventSub.requests).toHaveLength(43);
    expect(liveConnections()).toHaveLength(1);
  });

  it("a socket that falls silent past the keepalive timeout is replaced by a new, newly subscribed session", async () => {
    const silent = liveConnections()[0]!;
    silent.silent = true;
    await until(
      async () => liveConnections().filter((c) => c.sessionId !== silent.sessionId).length,
      (n) => n === 1,
      "a new session",
      30_000,
    );
    const fresh = liveConnections().find((c) => c.sessionId !== silent.sessionId)!;
    await until(
      async () => eventSub.requests.length,
      (n) => n === 86,
      "the new session's subscriptions",
      30_000,
    );
    expect(
      eventSub.requests.slice(43).every((r) => (r.body as { transport: { session_id: string } }).transport.session_id === fresh.sessionId),
    ).toBe(true);
    await until(async () => silent.closed, Boolean, "the silent socket's close", 20_000);
    const runs = runsOf("Raid");
    eventSub.notify("channel.raid", eventFixtures.find((f) => f.node === "Raid")!.event);
    await until(
      async () => runsOf("Raid"),
      (n) => n === runs + 1,
      "a run on the new session",
      20_000,
    );
    expect(liveConnections()).toHaveLength(1);
  });

  it("a welcome's oversized keepalive keeps its session, and a session_reconnect to a plain URL is not followed", async () => {
    // The dropped session is replaced by one welcomed with a keepalive past what a timer holds.
    eventSub.keepaliveSeconds = 3_000_000;
    const dropped = liveConnections()[0]!;
    const requests = eventSub.requests.length;
    dropped.socket.terminate();
    await until(
      async () => liveConnections().filter((c) => c.sessionId !== dropped.sessionId).length === 1 && eventSub.requests.length,
      (n) => n === requests + 43,
      "the new session's subscriptions",
      30_000,
    );
    const fresh = liveConnections()[0]!;
    // Messages arrive in order: once the secure one is followed, the plain one was passed over.
    eventSub.reconnect(fresh.sessionId, `${eventSub.url}?reconnect=${fresh.sessionId}&plain`);
    eventSub.reconnect(fresh.sessionId);
    await until(
      async () => fresh.closed && liveConnections().length === 1 && liveConnections()[0] !== fresh,
      Boolean,
      "the handover",
      20_000,
    );
    const runs = runsOf("Raid");
    eventSub.notify("channel.raid", eventFixtures.find((f) => f.node === "Raid")!.event);
    await until(
      async () => runsOf("Raid"),
      (n) => n === runs + 1,
      "a run on the handed-over session",
      20_000,
    );
    // Dropped at its welcome, each session would have been replaced again and again.
    expect(eventSub.connections.slice(eventSub.connections.indexOf(fresh)).map((c) => c.url)).toEqual([
      "/ws",
      `/ws?reconnect=${fresh.sessionId}`,
    ]);
    expect(eventSub.requests).toHaveLength(requests + 43);
  });
});
