import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WebSocket as NodeWebSocket } from "ws";
import { Core, Package, serializeProject, types } from "@kestrolune/engine";
import { nodeGraph, runNode } from "../shared/runNodes";
import { createDiscordPackage } from "../../src/discord";
import type { DiscordContext } from "../../src/discord/context";
import { createGatewayConnections, gatewayClosedEarly, refusedHeartbeat } from "../../src/discord/gatewaySocket";
import { setTestEndpoints } from "@kestrolune/bridge";
import { startDiscord, discordEndpoints, type DiscordStandin } from "../../../../e2e/standins/discord";
import { credential } from "./fakeDiscord";

// The package against the Discord stand-in, over Node's fetch and the ws client, with a web
// service that holds one Discord credential.
const botA = { id: "111", username: "Bot A" };
const botB = { id: "222", username: "Bot B" };
const person = { id: "333", username: "person" };
const accountCredential = credential("333", "acc-token");

let discord: DiscordStandin;

beforeEach(async () => {
  discord = await startDiscord();
  discord.gateway.heartbeatIntervalMs = 60_000;
  discord.tokens.set("Bot token-a", botA);
  discord.tokens.set("Bot token-b", botB);
  discord.tokens.set("Bearer acc-token", person);
  setTestEndpoints(discordEndpoints(discord));
  localStorage.clear();
});
afterEach(async () => {
  await discord.close();
  setTestEndpoints(undefined);
  vi.restoreAllMocks();
});

const openSocket = (url: string) => new NodeWebSocket(url) as unknown as WebSocket;

function makeCore(): Core {
  return new Core({
    fetch: globalThis.fetch,
    api: {
      getCredentials: async () => ({ status: 200, body: [accountCredential], headers: {} }),
      refreshCredential: async () => ({ status: 500, body: null as never, headers: {} }),
      getUser: async () => ({ status: 200, body: null, headers: {} }),
    },
  });
}

function start(stored?: unknown): { core: Core; pkg: Package<DiscordContext> } {
  if (stored !== undefined) localStorage.setItem("packages.discord", JSON.stringify(stored));
  const core = makeCore();
  const pkg = core.registerPackage((c) => createDiscordPackage(c, openSocket));
  return { core, pkg };
}

const stored = () => JSON.parse(localStorage.getItem("packages.discord") ?? "null") as unknown;
const waitFor = (check: () => boolean) => vi.waitUntil(check, { timeout: 20_000, interval: 10 });
// Stand-in servers in this process: the shared machine can be slow to answer them.
vi.setConfig({ testTimeout: 30_000 });

describe("start-up from the stored record", () => {
  it("loads the accounts and bots and reconnects the flagged gateways, past a bot whose token is refused", async () => {
    const { pkg } = start({
      bots: { "999": { token: "refused", gateway: true }, "222": { token: "token-b", gateway: true } },
      users: ["333"],
    });
    await pkg.ctx.setup;
    expect(pkg.ctx.auth.accounts.get("333")?.()?.data.username).toBe("person");
    expect([...pkg.ctx.auth.bots.keys()]).toEqual(["token-b"]);
    // The socket is the page's as soon as it opens; the stand-in hears Identify a moment later.
    await waitFor(
      () => pkg.ctx.gateway.connections.socket("222") !== undefined && discord.gateway.connections.every((c) => c.identifiedAs),
    );
    expect(discord.gateway.connections.map((c) => c.identifiedAs)).toEqual(["token-b"]);
    // The refused bot keeps its entry: its token may work again later.
    expect(stored()).toEqual({
      bots: { "999": { token: "refused", gateway: true }, "222": { token: "token-b", gateway: true } },
      users: ["333"],
    });
  });
});

describe("bots", () => {
  it("adding one token twice loads and stores it once; logging out forgets it and closes its gateway", async () => {
    const { pkg } = start();
    const { auth, gateway } = pkg.ctx;
    await Promise.all([auth.addBot("token-a"), pkg.ctx.setup]);
    await auth.addBot("token-a");
    expect(discord.requests.filter((r) => r.path === "/api/v10/users/@me")).toHaveLength(1);
    await gateway.connectSocket(auth.bots.get("token-a")!()!);
    expect(stored()).toEqual({ bots: { "111": { token: "token-a", gateway: true } }, users: [] });

    auth.removeBot("token-a");
    await waitFor(() => discord.gateway.connections[0].closed && gateway.connections.socket("111") === undefined);
    expect(stored()).toEqual({ bots: {}, users: [] });
    expect(pkg.resources.size).toBe(2);
  });

  it("a refused token is not stored and the failure carries Discord's message", async () => {
    const { pkg } = start();
    await expect(pkg.ctx.auth.addBot("nope")).rejects.toThrow("401: Unauthorized");
    expect(pkg.ctx.auth.bots.size).toBe(0);
    expect(localStorage.getItem("packages.discord")).toBeNull();
  });

  it("disconnecting clears the flag and a closed gateway keeps it", async () => {
    const { pkg } = start();
    const { auth, gateway } = pkg.ctx;
    await auth.addBot("token-a");
    await gateway.connectSocket(auth.bots.get("token-a")!()!);
    discord.gateway.connections[0].socket.close();
    await waitFor(() => gateway.connections.socket("111") === undefined);
    expect(stored()).toMatchObject({ bots: { "111": { gateway: true } } });

    await gateway.connectSocket(auth.bots.get("token-a")!()!);
    gateway.disconnectSocket("111");
    await waitFor(() => gateway.connections.socket("111") === undefined);
    expect(stored()).toMatchObject({ bots: { "111": { gateway: false } } });
  });

  it("a gateway that closes before Hello ends the attempt with a fixed text", async () => {
    const { pkg } = start();
    await pkg.ctx.auth.addBot("token-a");
    discord.gateway.closeBeforeHello = true;
    await expect(pkg.ctx.gateway.connectSocket(pkg.ctx.auth.bots.get("token-a")!()!)).rejects.toThrow(gatewayClosedEarly);
    expect(pkg.ctx.gateway.connections.socket("111")).toBeUndefined();
  });
});

describe("the gateway handshake", () => {
  it.each([0.01, 999, 2 ** 31])("a Hello asking for a heartbeat every %s ms closes the gateway before any heartbeat", async (interval) => {
    const { pkg } = start();
    discord.gateway.heartbeatIntervalMs = interval;
    await pkg.ctx.auth.addBot("token-a");
    await expect(pkg.ctx.gateway.connectSocket(pkg.ctx.auth.bots.get("token-a")!()!)).rejects.toThrow(refusedHeartbeat(interval));
    expect(pkg.ctx.gateway.connections.socket("111")).toBeUndefined();
    const connection = discord.gateway.connections[0];
    await waitFor(() => connection.closed);
    expect(connection.received).toEqual([]);
  });

  it("a gateway that never sends Hello fails the attempt at its time limit and is closed", async () => {
    discord.gateway.withholdHello = true;
    const url = `ws://127.0.0.1:${discord.port}/gateway`;
    const gateways = createGatewayConnections(
      () => "token-a",
      () => openSocket(url),
      300,
    );
    await gateways.connect("111");
    expect(gateways.state("111")).toEqual({ type: "disconnected", reason: "No answer within 0.3 s" });
    await waitFor(() => discord.gateway.connections[0]?.closed === true);
  });

  it("heartbeats at once with null, identifies after the first acknowledgement, then carries the last sequence", async () => {
    const { pkg } = start();
    discord.gateway.heartbeatIntervalMs = 1000; // the shortest the client accepts
    await pkg.ctx.auth.addBot("token-a");
    await pkg.ctx.gateway.connectSocket(pkg.ctx.auth.bots.get("token-a")!()!);
    const connection = discord.gateway.connections[0];
    await waitFor(() => connection.received.length >= 2);
    expect(connection.received.slice(0, 2).map((r) => r.message)).toEqual([
      { op: 1, d: null },
      { op: 2, d: { token: "token-a", intents: 33280, properties: { os: "linux", browser: "Kestrolune", device: "Kestrolune" } } },
    ]);
    // READY was sequence 1; a dispatch raises it to 2, and later heartbeats carry it.
    discord.gateway.dispatch("GUILD_CREATE", {});
    const count = connection.received.length;
    await waitFor(() => connection.received.slice(count).some((r) => r.message.op === 1 && r.message.d === 2));
  });
});

describe("nodes", () => {
  async function ready() {
    const { core, pkg } = start({ bots: { "111": { token: "token-a" } }, users: ["333"] });
    await pkg.ctx.setup;
    return nodeGraph(pkg, core);
  }

  it("Send Discord Message posts as the bot with @everyone allowed only when asked", async () => {
    const place = await ready();
    await runNode(place("Send Discord Message", { message: "hi", channelId: "77", everyone: false }));
    await runNode(place("Send Discord Message", { message: "all", channelId: "77", everyone: true }));
    expect(discord.posted).toEqual([
      { channel: "77", body: { content: "hi", allowed_mentions: { parse: [] } }, authorization: "Bot token-a" },
      { channel: "77", body: { content: "all", allowed_mentions: { parse: ["everyone"] } }, authorization: "Bot token-a" },
    ]);
  });

  it("a project item that names the bot by its token sends as that bot and is saved with the bot's user id", async () => {
    const { core, pkg } = start({ bots: { "111": { token: "token-a" } }, users: [] });
    await pkg.ctx.setup;
    const place = nodeGraph(pkg, core);
    const node = place("Send Discord Message", { message: "old file", channelId: "77", everyone: false });
    const botType = [...pkg.resources].find((type) => type.name === "Discord Bot")!;
    const item = core.project.resources.get(botType)!.items[0] as { sourceId: string | null };
    item.sourceId = "token-a"; // as projects written before stored it
    await runNode(node);
    expect(discord.posted.at(-1)).toMatchObject({ channel: "77", authorization: "Bot token-a" });
    const written = JSON.stringify(serializeProject(core.project));
    expect(written).toContain('"sourceId":"111"');
    expect(written).not.toContain("token-a");
  });

  it.each([
    ["Send Discord Message", { message: "x", channelId: "../../users/@me" }, "Not a Discord ID: ../../users/@me"],
    ["Get Discord User", { userId: "1?x=2" }, "Not a Discord ID: 1?x=2"],
    ["Get Discord Guild User", { guildId: "5", userId: "" }, "Not a Discord ID: "],
    ["Get Discord Role By Id", { guildId: "5/../6", roleIdIn: "1" }, "Not a Discord ID: 5/../6"],
  ])("%s refuses an id that is not a snowflake before sending", async (name, inputs, message) => {
    const place = await ready();
    const before = discord.requests.length;
    await expect(runNode(place(name, inputs))).rejects.toThrow(message);
    expect(discord.requests.length).toBe(before);
  });

  it("a 403 on send fails the node with Discord's message", async () => {
    const place = await ready();
    discord.forbiddenChannels.add("66");
    await expect(runNode(place("Send Discord Message", { message: "x", channelId: "66" }))).rejects.toThrow("Missing Permissions");
  });

  it("Get Discord User and Get Discord Guild User read the records, with None for missing fields", async () => {
    const place = await ready();
    discord.users.set("5", { id: "5", username: "five", avatar: "av5", banner: null });
    discord.members.set("9/5", {
      user: { id: "5", username: "five", global_name: "Five", avatar: null, banner: "b5" },
      nick: null,
      roles: ["r1"],
    });
    expect(await runNode(place("Get Discord User", { userId: "5" }))).toEqual({ username: "five", avatarId: "av5", bannerId: null });
    expect(await runNode(place("Get Discord Guild User", { guildId: "9", userId: "5" }))).toEqual({
      username: "five",
      displayName: "Five",
      avatarId: null,
      bannerId: "b5",
      nick: null,
      roles: ["r1"],
    });
  });

  it("Get Discord Role By Id sets the role's fields, and nothing for an id the guild lacks", async () => {
    const place = await ready();
    discord.roles.set("9", [{ id: "4", name: "Mods", position: 2, mentionable: true, permissions: "8" }]);
    expect(await runNode(place("Get Discord Role By Id", { guildId: "9", roleIdIn: "4" }))).toEqual({
      name: "Mods",
      roleIdOut: "4",
      position: 2,
      mentionable: true,
      permissions: "8",
    });
    const missing = await runNode(place("Get Discord Role By Id", { guildId: "9", roleIdIn: "5" }));
    expect(Object.values(missing).every((v) => v === undefined)).toBe(true);
  });

  it("Send Discord Webhook posts only the filled fields and gives the status", async () => {
    const place = await ready();
    const url = `${discord.origin}/api/webhooks/1/abc`;
    expect(
      await runNode(place("Send Discord Webhook", { webhookUrl: url, content: "only", username: "", avatarUrl: "", tts: false })),
    ).toEqual({ status: 204 });
    await runNode(place("Send Discord Webhook", { webhookUrl: url, content: "all", username: "u", avatarUrl: "a", tts: true }));
    const fields = discord.webhookCalls.map((call) =>
      [...call.body.matchAll(/name="([^"]+)"\r\n\r\n([^\r]*)/g)].map((m) => `${m[1]}=${m[2]}`),
    );
    expect(fields).toEqual([["content=only"], ["content=all", "avatar_url=a", "username=u", "tts=true"]]);
  });

  it("nodes without an item fail before any request", async () => {
    const { core, pkg } = start();
    await pkg.ctx.setup;
    const place = nodeGraph(pkg, core);
    await expect(runNode(place("Send Discord Message", { channelId: "1" }))).rejects.toThrow("No Discord bot available!");
    await expect(runNode(place("Get Discord User", { userId: "1" }))).rejects.toThrow("No Discord account available!");
    expect(discord.requests).toEqual([]);
  });
});

describe("the Discord Message node", () => {
  it("fires for ordinary MESSAGE_CREATE dispatches once the bot's gateway connects", async () => {
    const { core, pkg } = start({ bots: { "111": { token: "token-a" } }, users: [] });
    await pkg.ctx.setup;
    const received: unknown[] = [];
    const sink = core.registerPackage(() =>
      new Package({ name: "Sink" }).createSchema({
        name: "Take",
        type: "exec",
        createIO: ({ io }) => ({
          nickname: io.dataInput({ id: "nickname", type: types.option(types.string) }),
          roles: io.dataInput({ id: "roles", type: types.list(types.string) }),
          message: io.dataInput({ id: "message", type: types.string }),
        }),
        run: ({ ctx, io }) =>
          void received.push([ctx.getInput(io.message), ctx.getInput(io.nickname).toNullable(), ctx.getInput(io.roles)]),
      }),
    );
    const place = nodeGraph(pkg, core);
    const event = place("Discord Message");
    const take = event.graph.createNode({ schema: sink.schema("Take")!, position: { x: 0, y: 0 } });
    for (const id of ["exec", "nickname", "roles", "message"]) event.graph.connectPins(event.output(id)!, take.input(id)!);

    await pkg.ctx.gateway.connectSocket(pkg.ctx.auth.bots.get("token-a")!()!);
    await waitFor(() => discord.gateway.connections[0].identifiedAs !== undefined);
    const author = { id: "5", username: "five" };
    // A webhook's message has no member; a reply (type 19) is not an ordinary message.
    discord.gateway.dispatch("MESSAGE_CREATE", { type: 0, content: "hook", channel_id: "1", author, guild_id: "9" });
    discord.gateway.dispatch("MESSAGE_CREATE", { type: 19, content: "reply", channel_id: "1", author });
    discord.gateway.dispatch("MESSAGE_CREATE", {
      type: 0,
      content: "member",
      channel_id: "1",
      author,
      member: { nick: "Nick", roles: ["r"] },
    });
    await waitFor(() => received.length === 2);
    expect(received).toEqual([
      ["hook", null, []],
      ["member", "Nick", ["r"]],
    ]);
  });
});
