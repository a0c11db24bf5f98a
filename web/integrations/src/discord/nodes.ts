// The package's six nodes, in their registration order.
import { createEventBus, Maybe, types, type Package, type SourcedResourceType } from "@kestrolune/engine";
import { onCleanup } from "solid-js";
import { serviceUrl } from "@kestrolune/bridge";
import type { DiscordContext } from "./context";
import type { Bot, DiscordAccount } from "./records";
import { snowflake } from "./records";

const noAccount = "No Discord account available!";
const noBot = "No Discord bot available!";

/** The fields of a MESSAGE_CREATE dispatch that the event node reads. */
export interface DiscordMessage {
  content: string;
  channel_id: string;
  author: { id: string; username: string };
  guild_id?: string;
  member?: { nick?: string | null; roles?: string[] };
}

interface DiscordUserReply {
  username?: string;
  global_name?: string | null;
  avatar?: string | null;
  banner?: string | null;
}

interface DiscordRole {
  id: string;
  name: string;
  position: number;
  mentionable: boolean;
  permissions: string;
}

/** The dispatch's message when the gateway text is an ordinary MESSAGE_CREATE. */
export function messageCreated(text: unknown): DiscordMessage | undefined {
  if (typeof text !== "string") return undefined;
  try {
    const message = JSON.parse(text) as { t?: unknown; d?: { type?: unknown } };
    if (message.t === "MESSAGE_CREATE" && message.d?.type === 0) return message.d as unknown as DiscordMessage;
  } catch {
    // Not JSON: nothing for the node.
  }
  return undefined;
}

/** The name a guild member goes by: the server nickname, else the global name, else the username. */
export function memberDisplayName(member: { nick?: string | null; user?: DiscordUserReply }): string | undefined {
  return member.nick ?? member.user?.global_name ?? member.user?.username ?? undefined;
}

export function registerDiscordNodes(
  pkg: Package<DiscordContext>,
  resources: { account: SourcedResourceType<DiscordAccount>; bot: SourcedResourceType<Bot> },
): void {
  const ctx = pkg.ctx;
  const botProperty = { bot: { name: "Discord Bot", resource: resources.bot } };
  const accountProperty = { account: { name: "Discord Account", resource: resources.account } };
  const asAccount = (account: DiscordAccount) => ({ type: "cred", cred: account.credential }) as const;

  pkg.createSchema({
    name: "Discord Message",
    type: "event",
    properties: botProperty,
    createIO: ({ io }) => ({
      exec: io.execOutput({ id: "exec" }),
      message: io.dataOutput({ id: "message", name: "Message", type: types.string }),
      channelId: io.dataOutput({ id: "channelId", name: "Channel ID", type: types.string }),
      username: io.dataOutput({ id: "username", name: "Username", type: types.string }),
      userId: io.dataOutput({ id: "userId", name: "User ID", type: types.string }),
      nickname: io.dataOutput({ id: "nickname", name: "Nickname", type: types.option(types.string) }),
      guildId: io.dataOutput({ id: "guildId", name: "Guild ID", type: types.option(types.string) }),
      roles: io.dataOutput({ id: "roles", name: "Roles", type: types.list(types.string) }),
    }),
    createListener: ({ ctx: node, properties }) => {
      const bot = node.getProperty(properties.bot).toNullable();
      if (!bot) throw new Error("No bot available");
      const socket = ctx.gateway.connections.socket(bot.data.id);
      if (!socket) throw new Error("Gateway not conneted");
      const bus = createEventBus<DiscordMessage>();
      const onMessage = (event: MessageEvent) => {
        const message = messageCreated(event.data);
        if (message) bus.emit(message);
      };
      socket.addEventListener("message", onMessage);
      onCleanup(() => socket.removeEventListener("message", onMessage));
      return bus;
    },
    run: ({ ctx: run, io, data }) => {
      const message = data as DiscordMessage;
      run.setOutput(io.message, message.content);
      run.setOutput(io.channelId, message.channel_id);
      run.setOutput(io.username, message.author.username);
      run.setOutput(io.userId, message.author.id);
      run.setOutput(io.nickname, Maybe(message.member?.nick));
      run.setOutput(io.guildId, Maybe(message.guild_id));
      run.setOutput(io.roles, message.member?.roles ?? []);
      return run.exec(io.exec);
    },
  });

  pkg.createSchema({
    name: "Send Discord Message",
    type: "exec",
    properties: botProperty,
    createIO: ({ io }) => ({
      message: io.dataInput({ id: "message", name: "Message", type: types.string }),
      channelId: io.dataInput({ id: "channelId", name: "Channel ID", type: types.string }),
      everyone: io.dataInput({ id: "everyone", name: "Allow @everyone", type: types.bool }),
    }),
    run: async ({ ctx: run, io, properties }) => {
      const bot = run.getProperty(properties.bot).toNullable();
      if (!bot) throw new Error(noBot);
      const channel = snowflake(run.getInput(io.channelId));
      const body = { content: run.getInput(io.message), allowed_mentions: { parse: run.getInput(io.everyone) ? ["everyone"] : [] } };
      await ctx.api.call(`POST /channels/${channel}/messages`, { type: "bot", token: bot.token }, { body: JSON.stringify(body) });
    },
  });

  pkg.createSchema({
    name: "Get Discord User",
    type: "exec",
    properties: accountProperty,
    createIO: ({ io }) => ({
      userId: io.dataInput({ id: "userId", name: "User ID", type: types.string }),
      username: io.dataOutput({ id: "username", name: "UserName", type: types.string }),
      avatarId: io.dataOutput({ id: "avatarId", name: "Avatar ID", type: types.option(types.string) }),
      bannerId: io.dataOutput({ id: "bannerId", name: "Banner ID", type: types.option(types.string) }),
    }),
    run: async ({ ctx: run, io, properties }) => {
      const account = run.getProperty(properties.account).toNullable();
      if (!account) throw new Error(noAccount);
      const user = (await ctx.api.call(`GET /users/${snowflake(run.getInput(io.userId))}`, asAccount(account))) as DiscordUserReply;
      if (user.username !== undefined) run.setOutput(io.username, user.username);
      run.setOutput(io.avatarId, Maybe(user.avatar));
      run.setOutput(io.bannerId, Maybe(user.banner));
    },
  });

  pkg.createSchema({
    name: "Get Discord Guild User",
    type: "exec",
    properties: accountProperty,
    createIO: ({ io }) => ({
      guildId: io.dataInput({ id: "guildId", name: "Guild ID", type: types.string }),
      userId: io.dataInput({ id: "userId", name: "User ID", type: types.string }),
      username: io.dataOutput({ id: "username", name: "UserName", type: types.option(types.string) }),
      displayName: io.dataOutput({ id: "displayName", name: "Display Name", type: types.option(types.string) }),
      avatarId: io.dataOutput({ id: "avatarId", name: "Avatar ID", type: types.option(types.string) }),
      bannerId: io.dataOutput({ id: "bannerId", name: "Banner ID", type: types.option(types.string) }),
      nick: io.dataOutput({ id: "nick", name: "Nickname", type: types.option(types.string) }),
      roles: io.dataOutput({ id: "roles", name: "Roles", type: types.list(types.string) }),
    }),
    run: async ({ ctx: run, io, properties }) => {
      const account = run.getProperty(properties.account).toNullable();
      if (!account) throw new Error(noAccount);
      const path = `/guilds/${snowflake(run.getInput(io.guildId))}/members/${snowflake(run.getInput(io.userId))}`;
      const member = (await ctx.api.call(`GET ${path}`, asAccount(account))) as {
        user?: DiscordUserReply;
        nick?: string | null;
        roles?: string[];
      };
      run.setOutput(io.username, Maybe(member.user?.username));
      run.setOutput(io.displayName, Maybe(memberDisplayName(member)));
      run.setOutput(io.avatarId, Maybe(member.user?.avatar));
      run.setOutput(io.bannerId, Maybe(member.user?.banner));
      run.setOutput(io.nick, Maybe(member.nick));
      run.setOutput(io.roles, member.roles ?? []);
    },
  });

  pkg.createSchema({
    name: "Get Discord Role By Id",
    type: "exec",
    properties: accountProperty,
    createIO: ({ io }) => ({
      guildId: io.dataInput({ id: "guildId", name: "Guild ID", type: types.string }),
      roleIdIn: io.dataInput({ id: "roleIdIn", name: "Role ID", type: types.string }),
      name: io.dataOutput({ id: "name", name: "Name", type: types.string }),
      roleIdOut: io.dataOutput({ id: "roleIdOut", name: "Role ID", type: types.string }),
      position: io.dataOutput({ id: "position", name: "Position", type: types.int }),
      mentionable: io.dataOutput({ id: "mentionable", name: "Mentionable", type: types.bool }),
      permissions: io.dataOutput({ id: "permissions", name: "Permissions", type: types.string }),
    }),
    run: async ({ ctx: run, io, properties }) => {
      const account = run.getProperty(properties.account).toNullable();
      if (!account) throw new Error(noAccount);
      const roles = await ctx.api.call(`GET /guilds/${snowflake(run.getInput(io.guildId))}/roles`, asAccount(account));
      if (!Array.isArray(roles)) throw new Error("Discord's reply holds no role list");
      const wanted = run.getInput(io.roleIdIn);
      const role = (roles as DiscordRole[]).find((candidate) => candidate.id === wanted);
      if (!role) return;
      run.setOutput(io.name, role.name);
      run.setOutput(io.roleIdOut, role.id);
      run.setOutput(io.position, role.position);
      run.setOutput(io.mentionable, role.mentionable);
      run.setOutput(io.permissions, role.permissions);
    },
  });

  pkg.createSchema({
    name: "Send Discord Webhook",
    type: "exec",
    createIO: ({ io }) => ({
      webhookUrl: io.dataInput({ id: "webhookUrl", name: "Webhook URL", type: types.string }),
      content: io.dataInput({ id: "content", name: "Message", type: types.string }),
      username: io.dataInput({ id: "username", name: "Username", type: types.string }),
      avatarUrl: io.dataInput({ id: "avatarUrl", name: "Avatar URL", type: types.string }),
      tts: io.dataInput({ id: "tts", name: "TTS", type: types.bool }),
      status: io.dataOutput({ id: "status", name: "Status", type: types.int }),
    }),
    run: async ({ ctx: run, io }) => {
      const form = webhookForm({
        content: run.getInput(io.content),
        avatarUrl: run.getInput(io.avatarUrl),
        username: run.getInput(io.username),
        tts: run.getInput(io.tts),
      });
      const response = await ctx.core.fetch(serviceUrl(run.getInput(io.webhookUrl)), { method: "POST", body: form });
      run.setOutput(io.status, response.status);
    },
  });
}

/** The webhook's form: each field only when filled, `tts` only when true. */
export function webhookForm(fields: { content: string; avatarUrl: string; username: string; tts: boolean }): FormData {
  const form = new FormData();
  if (fields.content !== "") form.append("content", fields.content);
  if (fields.avatarUrl !== "") form.append("avatar_url", fields.avatarUrl);
  if (fields.username !== "") form.append("username", fields.username);
  if (fields.tts) form.append("tts", "true");
  return form;
}
