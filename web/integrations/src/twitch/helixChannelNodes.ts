// Channel and stream information, clips, whispers, the hype train, and the checks of a user's
// relation to the channel. The checks report a missing record as absence.
import { Maybe, None, Some, types } from "@kestrolune/engine";
import { firstRecord, requireRecord, type HelixAction } from "./helixAction";
import { userSubscription } from "./helixTypes";

const text = (value: unknown): string => (typeof value === "string" ? value : "");
const int = (value: unknown): number => (typeof value === "number" ? value : 0);
const optionalText = (value: unknown) => (typeof value === "string" ? Some(value) : None);

export function registerChannelNodes(action: HelixAction): void {
  action({
    name: "Get Channel Info",
    createIO: ({ io }) => ({
      input: io.dataInput({ id: "broadcasterId", name: "ID", type: types.string }),
      broadcasterId: io.dataOutput({ id: "broadcasterId", name: "ID", type: types.string }),
      broadcasterLogin: io.dataOutput({ id: "broadcasterLogin", name: "Login", type: types.string }),
      broadcasterDisplay: io.dataOutput({ id: "broadcasterDisplay", name: "Display Name", type: types.string }),
      broadcasterLanguage: io.dataOutput({ id: "broadcasterLanguage", name: "Language", type: types.string }),
      title: io.dataOutput({ id: "title", name: "Title", type: types.string }),
      catagory: io.dataOutput({ id: "catagory", name: "Stream Catagory", type: types.string }),
      catagoryId: io.dataOutput({ id: "catagoryId", name: "Catagory ID", type: types.string }),
      tags: io.dataOutput({ id: "tags", name: "Tags", type: types.list(types.string) }),
      delay: io.dataOutput({ id: "delay", name: "Delay", type: types.int }),
    }),
    run: async ({ ctx, io, helix }) => {
      const record = requireRecord(await helix("GET", "/channels", { query: { broadcaster_id: ctx.getInput(io.input) } }));
      ctx.setOutput(io.broadcasterId, text(record.broadcaster_id));
      ctx.setOutput(io.broadcasterLogin, text(record.broadcaster_login));
      ctx.setOutput(io.broadcasterDisplay, text(record.broadcaster_name));
      ctx.setOutput(io.broadcasterLanguage, text(record.broadcaster_language));
      ctx.setOutput(io.title, text(record.title));
      ctx.setOutput(io.catagory, text(record.game_name));
      ctx.setOutput(io.catagoryId, text(record.game_id));
      ctx.setOutput(io.tags, Array.isArray(record.tags) ? record.tags.filter((t): t is string => typeof t === "string") : []);
      ctx.setOutput(io.delay, int(record.delay));
    },
  });

  action({
    name: "Modify Channel Info",
    createIO: ({ io }) => ({
      broadcasterLanguage: io.dataInput({ id: "broadcasterLanguage", name: "Broadcaster Language", type: types.string }),
      title: io.dataInput({ id: "title", name: "Title", type: types.string }),
      catagoryName: io.dataInput({ id: "catagoryName", name: "Catagory", type: types.string }),
      tags: io.dataInput({ id: "tags", name: "Tags", type: types.list(types.string) }),
      delay: io.dataInput({ id: "delay", name: "Delay", type: types.int }),
    }),
    run: async ({ ctx, io, me, helix }) => {
      const body: Record<string, unknown> = {};
      const language = ctx.getInput(io.broadcasterLanguage);
      const title = ctx.getInput(io.title);
      const delay = ctx.getInput(io.delay);
      const category = ctx.getInput(io.catagoryName);
      if (language !== "") body.broadcaster_language = language;
      if (title !== "") body.title = title;
      if (delay !== 0) body.delay = delay;
      body.tags = ctx.getInput(io.tags);
      if (category !== "") {
        const game = requireRecord(await helix("GET", "/games", { query: { name: category } }), `No category named ${category}`);
        body.game_id = game.id;
      }
      await helix("PATCH", "/channels", { query: { broadcaster_id: me }, body });
    },
  });

  action({
    name: "Get Stream info",
    createIO: ({ io }) => ({
      input: io.dataInput({ id: "broadcasterId", name: "Broadcaster ID", type: types.string }),
      live: io.dataOutput({ id: "live", name: "Stream Live", type: types.bool }),
      broadcasterId: io.dataOutput({ id: "broadcasterId", name: "Broadcaster ID", type: types.string }),
      broadcasterLogin: io.dataOutput({ id: "broadcasterLogin", name: "Broadcaster Login Name", type: types.string }),
      broadcasterDisplay: io.dataOutput({ id: "broadcasterDisplay", name: "Broadcaster Display Name", type: types.string }),
      broadcasterLanguage: io.dataOutput({ id: "broadcasterLanguage", name: "Broadcaster Language", type: types.string }),
      title: io.dataOutput({ id: "title", name: "Title", type: types.string }),
      catagory: io.dataOutput({ id: "catagory", name: "Stream Catagory", type: types.string }),
      catagoryId: io.dataOutput({ id: "catagoryId", name: "Catagory ID", type: types.string }),
      viewerCount: io.dataOutput({ id: "viewerCount", name: "Viewer Count", type: types.int }),
      startedAt: io.dataOutput({ id: "startedAt", name: "Started At", type: types.string }),
      thumbnailUrl: io.dataOutput({ id: "thumbnailUrl", name: "Thumbnail URL", type: types.string }),
    }),
    run: async ({ ctx, io, helix }) => {
      const id = ctx.getInput(io.input);
      const record = firstRecord(await helix("GET", "/streams", { query: { user_id: id } }));
      ctx.setOutput(io.live, record !== undefined);
      ctx.setOutput(io.broadcasterId, id);
      // An offline channel has no stream record: only the first two are told.
      if (record === undefined) return;
      ctx.setOutput(io.broadcasterLogin, text(record.user_login));
      ctx.setOutput(io.broadcasterDisplay, text(record.user_name));
      ctx.setOutput(io.broadcasterLanguage, text(record.language));
      ctx.setOutput(io.title, text(record.title));
      ctx.setOutput(io.catagory, text(record.game_name));
      ctx.setOutput(io.catagoryId, text(record.game_id));
      ctx.setOutput(io.viewerCount, int(record.viewer_count));
      ctx.setOutput(io.startedAt, text(record.started_at));
      ctx.setOutput(io.thumbnailUrl, text(record.thumbnail_url));
    },
  });

  action({
    name: "Create Clip",
    createIO: ({ io }) => ({
      clipId: io.dataOutput({ id: "clipId", name: "Clip ID", type: types.string }),
      editUrl: io.dataOutput({ id: "editUrl", name: "Edit URL", type: types.string }),
    }),
    run: async ({ ctx, io, me, helix }) => {
      const record = requireRecord(await helix("POST", "/clips", { query: { broadcaster_id: me } }));
      ctx.setOutput(io.clipId, text(record.id));
      ctx.setOutput(io.editUrl, text(record.edit_url));
    },
  });

  action({
    name: "Send Whisper",
    createIO: ({ io }) => ({
      userId: io.dataInput({ id: "userId", name: "User ID", type: types.string }),
      message: io.dataInput({ id: "message", name: "Message", type: types.string }),
    }),
    run: async ({ ctx, io, me, helix }) => {
      await helix("POST", "/whispers", {
        query: { from_user_id: me, to_user_id: ctx.getInput(io.userId) },
        body: { message: ctx.getInput(io.message) },
      });
    },
  });

  action({
    name: "Get Hype Train",
    createIO: ({ io }) => ({
      cooldownEndTime: io.dataOutput({ id: "cooldownEndTime", name: "Cooldown End Time", type: types.string }),
      expiresAt: io.dataOutput({ id: "expiresAt", name: "Expires At", type: types.string }),
      level: io.dataOutput({ id: "level", name: "Level", type: types.int }),
      goal: io.dataOutput({ id: "goal", name: "Goal", type: types.int }),
      total: io.dataOutput({ id: "total", name: "Total", type: types.int }),
    }),
    run: async ({ ctx, io, me, helix }) => {
      const record = requireRecord<{ event_data?: Record<string, unknown> }>(
        await helix("GET", "/hypetrain/events", { query: { broadcaster_id: me } }),
      );
      const event = record.event_data ?? {};
      ctx.setOutput(io.cooldownEndTime, text(event.cooldown_end_time));
      ctx.setOutput(io.expiresAt, text(event.expires_at));
      ctx.setOutput(io.level, int(event.level));
      ctx.setOutput(io.goal, int(event.goal));
      ctx.setOutput(io.total, int(event.total));
    },
  });

  action({
    name: "Check User Subscription",
    createIO: ({ io }) => ({
      userId: io.dataInput({ id: "userId", name: "User ID", type: types.string }),
      out: io.dataOutput({ id: "out", type: types.option(types.struct(userSubscription)) }),
    }),
    run: async ({ ctx, io, me, helix }) => {
      const record = firstRecord(await helix("GET", "/subscriptions", { query: { user_id: ctx.getInput(io.userId), broadcaster_id: me } }));
      ctx.setOutput(
        io.out,
        record === undefined
          ? None
          : Some(
              userSubscription.create({
                tier: text(record.tier),
                userId: text(record.user_id),
                userLogin: text(record.user_login),
                userName: text(record.user_name),
                planName: text(record.plan_name),
                gifted: record.is_gift === true,
                gifterName: optionalText(record.gifter_login),
                gifterDisplayName: optionalText(record.gifter_name),
                gifterId: optionalText(record.gifter_id),
              }),
            ),
      );
    },
  });

  action({
    name: "Check User Follow",
    createIO: ({ io }) => ({
      userId: io.dataInput({ id: "userId", name: "User ID", type: types.string }),
      following: io.dataOutput({ id: "following", name: "Following", type: types.bool }),
      followedAt: io.dataOutput({ id: "followedAt", name: "Followed At", type: types.option(types.string) }),
    }),
    run: async ({ ctx, io, me, helix }) => {
      const record = firstRecord(
        await helix("GET", "/channels/followers", { query: { broadcaster_id: me, user_id: ctx.getInput(io.userId) } }),
      );
      ctx.setOutput(io.following, record !== undefined);
      ctx.setOutput(io.followedAt, Maybe(record?.followed_at as string | undefined));
    },
  });

  const membership = (name: string, path: string, output: { id: string; name: string }) =>
    action({
      name,
      createIO: ({ io }) => ({
        userId: io.dataInput({ id: "userId", name: "User ID", type: types.string }),
        found: io.dataOutput({ id: output.id, name: output.name, type: types.bool }),
      }),
      run: async ({ ctx, io, me, helix }) => {
        const record = firstRecord(await helix("GET", path, { query: { broadcaster_id: me, user_id: ctx.getInput(io.userId) } }));
        ctx.setOutput(io.found, record !== undefined);
      },
    });
  membership("Check User VIP", "/channels/vips", { id: "vip", name: "Vip" });
  membership("Check User Mod", "/moderation/moderators", { id: "moderator", name: "Moderator" });
}
