// Users, chat settings, chatters, shoutouts, polls and announcements.
import { None, Some, types, type EnumValue } from "@kestrolune/engine";
import { requireRecord, type HelixAction } from "./helixAction";
import { announcementColor, broadcasterType, helixChatter, poll, userType } from "./helixTypes";
import { consoleText } from "../shared/consoleText";

const text = (value: unknown): string => (typeof value === "string" ? value : "");

const userTypes: Record<string, string> = { admin: "Admin", global_mod: "Global Mod", staff: "Staff" };
const broadcasterTypes: Record<string, string> = { affiliate: "Affliate", partner: "Partner" };

type ChatSettingsNode = { name: string; delay?: string; body: (enabled: boolean, delay: number) => Record<string, unknown> };

// Each sends PATCH /chat/settings as the broadcaster and moderator; the ones with a delay take it first.
const chatSettingsNodes: Record<string, ChatSettingsNode> = {
  follower: {
    name: "Follower Only Mode",
    delay: "Delay (minutes)",
    body: (enabled, delay) => ({ follower_mode: enabled, follower_mode_duration: delay }),
  },
  slow: {
    name: "Slow Mode",
    delay: "Delay (s)",
    body: (enabled, delay) => (enabled ? { slow_mode: true, slow_mode_duration: delay } : { slow_mode: false }),
  },
  chatDelay: {
    name: "Moderation Chat Delay",
    delay: "Delay (s)",
    body: (enabled, delay) =>
      enabled ? { non_moderator_chat_delay: true, non_moderator_chat_delay_duration: delay } : { non_moderator_chat_delay: false },
  },
  sub: { name: "Sub Only Mode", body: (enabled) => ({ subscriber_mode: enabled }) },
  unique: { name: "Unique Chat Mode", body: (enabled) => ({ unique_chat_mode: enabled }) },
  emote: { name: "Emote Only Mode", body: (enabled) => ({ emote_mode: enabled }) },
};

export function registerUserAndChatNodes(action: HelixAction): void {
  const userNode = (name: string, input: { id: string; name: string; query: string }, loginFromInput: boolean) =>
    action({
      name,
      createIO: ({ io }) => ({
        input: io.dataInput({ id: input.id, name: input.name, type: types.string }),
        userId: io.dataOutput({ id: "userId", name: "User ID", type: types.string }),
        userLogin: io.dataOutput({ id: "userLogin", name: "Login Name", type: types.string }),
        displayName: io.dataOutput({ id: "displayName", name: "Display Name", type: types.string }),
        type: io.dataOutput({ id: "type", name: "User Type", type: types.enum(userType) }),
        broadcasterType: io.dataOutput({ id: "broadcasterType", name: "Broadcaster Type", type: types.enum(broadcasterType) }),
        description: io.dataOutput({ id: "description", name: "Description", type: types.string }),
        profileImageUrl: io.dataOutput({ id: "profileImageUrl", name: "Profile Image URL", type: types.string }),
        offlineImageUrl: io.dataOutput({ id: "offlineImageUrl", name: "Offline Image URL", type: types.string }),
        createdAt: io.dataOutput({ id: "createdAt", name: "Created At", type: types.string }),
      }),
      run: async ({ ctx, io, helix }) => {
        const value = ctx.getInput(io.input);
        const user = requireRecord(await helix("GET", "/users", { query: { [input.query]: value } }), "No user found");
        ctx.setOutput(io.userId, text(user.id));
        ctx.setOutput(io.userLogin, loginFromInput ? value : text(user.login));
        ctx.setOutput(io.displayName, text(user.display_name));
        ctx.setOutput(io.type, userType.variant(userTypes[text(user.type)] ?? "Normal User"));
        ctx.setOutput(io.broadcasterType, broadcasterType.variant(broadcasterTypes[text(user.broadcaster_type)] ?? "Normal User"));
        ctx.setOutput(io.description, text(user.description));
        ctx.setOutput(io.profileImageUrl, text(user.profile_image_url));
        ctx.setOutput(io.offlineImageUrl, text(user.offline_image_url));
        ctx.setOutput(io.createdAt, JSON.stringify(user.created_at) ?? "");
      },
    });
  userNode("Get User By Login", { id: "login", name: "Username", query: "login" }, true);
  userNode("Get User By ID", { id: "userId", name: "User ID", query: "id" }, false);

  const chatSettings = ({ name, delay, body }: ChatSettingsNode) =>
    action({
      name,
      createIO: ({ io }) => ({
        delay: delay === undefined ? undefined : io.dataInput({ id: "delay", name: delay, type: types.int }),
        enabled: io.dataInput({ id: "enabled", type: types.bool }),
      }),
      run: async ({ ctx, io, me, helix }) => {
        const seconds = io.delay === undefined ? 0 : ctx.getInput(io.delay);
        await helix("PATCH", "/chat/settings", {
          query: { broadcaster_id: me, moderator_id: me },
          body: body(ctx.getInput(io.enabled), seconds),
        });
      },
    });

  chatSettings(chatSettingsNodes.follower!);

  action({
    name: "Get Chatters",
    createIO: ({ io }) => ({
      first: io.dataInput({ id: "first", name: "First", type: types.option(types.int) }),
      after: io.dataInput({ id: "after", name: "After", type: types.option(types.string) }),
      chatters: io.dataOutput({ id: "chatters", name: "Chatters", type: types.list(types.struct(helixChatter)) }),
    }),
    run: async ({ ctx, io, me, helix }) => {
      const reply = (await helix("GET", "/chat/chatters", {
        query: {
          broadcaster_id: me,
          moderator_id: me,
          first: ctx.getInput(io.first).toNullable() ?? 100,
          after: ctx.getInput(io.after).toNullable() ?? "",
        },
      })) as { data?: Record<string, unknown>[] } | undefined;
      const data = Array.isArray(reply?.data) ? reply.data : [];
      ctx.setOutput(
        io.chatters,
        data.map((c) => helixChatter.create({ user_id: text(c.user_id), user_login: text(c.user_login), user_name: text(c.user_name) })),
      );
    },
  });

  action({
    name: "Get User Chat Color By ID",
    createIO: ({ io }) => ({
      userId: io.dataInput({ id: "userId", name: "User ID", type: types.string }),
      color: io.dataOutput({ id: "color", name: "color", type: types.option(types.string) }),
    }),
    run: async ({ ctx, io, helix }) => {
      const record = requireRecord(await helix("GET", "/chat/color", { query: { user_id: ctx.getInput(io.userId) } }));
      const color = text(record.color);
      ctx.setOutput(io.color, color === "" ? None : Some(color));
    },
  });

  for (const key of ["slow", "chatDelay", "sub", "unique", "emote"]) chatSettings(chatSettingsNodes[key]!);

  action({
    name: "Shoutout User",
    createIO: ({ io }) => io.dataInput({ id: "toId", name: "Id Of Shoutout User", type: types.string }),
    run: async ({ ctx, io, me, helix }) => {
      await helix("POST", "/chat/shoutouts", { query: { from_broadcaster_id: me, moderator_id: me, to_broadcaster_id: ctx.getInput(io) } });
    },
  });

  action({
    name: "Get Polls",
    createIO: ({ io }) => ({
      id: io.dataInput({ id: "id", name: "Poll ID", type: types.option(types.string) }),
      first: io.dataInput({ id: "first", name: "First", type: types.option(types.string) }),
      after: io.dataInput({ id: "after", name: "After", type: types.option(types.string) }),
      // Not filled: the reply goes to the console.
      polls: io.dataOutput({ id: "polls", name: "Polls", type: types.list(types.struct(poll)) }),
      pagination: io.dataOutput({ id: "pagination", name: "Pagination", type: types.option(types.string) }),
    }),
    run: async ({ ctx, io, account, helix }) => {
      const id = ctx.getInput(io.id);
      const query: Record<string, string> = { broadcaster_id: account.credential.id };
      for (const [key, value] of [
        ["id", id],
        ["first", ctx.getInput(io.first)],
        ["after", ctx.getInput(io.after)],
      ] as const) {
        if (value.isSome()) query[key] = value.unwrap();
      }
      console.log("id", id.toNullable());
      console.log(consoleText(await helix("GET", "/polls", { query })));
    },
  });

  action({
    name: "Send Announcement",
    createIO: ({ io }) => ({
      announcement: io.dataInput({ id: "announcement", name: "Announcement", type: types.string }),
      color: io.dataInput({ id: "color", name: "Color", type: types.enum(announcementColor) }),
    }),
    run: async ({ ctx, io, me, helix }) => {
      const variant = (ctx.getInput(io.color) as EnumValue).variant;
      await helix("POST", "/chat/announcements", {
        query: { broadcaster_id: me, moderator_id: me },
        body: { message: ctx.getInput(io.announcement), color: variant === "default" ? "primary" : variant },
      });
    },
  });
}
