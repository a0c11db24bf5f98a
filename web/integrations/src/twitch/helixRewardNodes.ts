// Channel-point rewards and their redemptions, and the ad nodes registered among them.
import { None, Some, types, type EnumValue, type Option } from "@kestrolune/engine";
import { requireRecord, type HelixAction } from "./helixAction";
import { redemption, redemptionStatus, reward, rewardValue, type HelixReward } from "./helixTypes";
import { consoleText } from "../shared/consoleText";

const text = (value: unknown): string => (typeof value === "string" ? value : "");

/** Writes each field whose input is Some into the body, in the order given. */
function someFields(body: Record<string, unknown>, fields: [key: string, value: Option<unknown>][]): Record<string, unknown> {
  for (const [key, value] of fields) if (value.isSome()) body[key] = value.unwrap();
  return body;
}

/** From "Create Custom Reward" to "Snooze Next Ad". */
export function registerRewardAndAdNodes(action: HelixAction): void {
  action({
    name: "Create Custom Reward",
    createIO: ({ io }) => ({
      title: io.dataInput({ id: "title", name: "Title", type: types.string }),
      cost: io.dataInput({ id: "cost", name: "Cost", type: types.int }),
      prompt: io.dataInput({ id: "prompt", name: "Prompt", type: types.option(types.string) }),
      enabled: io.dataInput({ id: "enabled", name: "Enabled", type: types.option(types.bool) }),
      backgroundColor: io.dataInput({ id: "backgroundColor", name: "Background Color", type: types.option(types.string) }),
      maxPerStream: io.dataInput({ id: "maxPerStream", name: "Max Per Stream", type: types.option(types.int) }),
      maxPerUserPerStream: io.dataInput({ id: "maxPerUserPerStream", name: "Max Per User Per Stream", type: types.option(types.int) }),
      globalCooldown: io.dataInput({ id: "globalCooldown", name: "Global Cooldown", type: types.option(types.int) }),
      skipRequestQueue: io.dataInput({ id: "skipRequestQueue", name: "Skip Request Queue", type: types.option(types.bool) }),
      out: io.dataOutput({ id: "out", type: types.struct(reward) }),
    }),
    run: async ({ ctx, io, me, helix }) => {
      const body: Record<string, unknown> = { title: ctx.getInput(io.title), cost: ctx.getInput(io.cost) };
      // A value that needs a switch turned on brings the switch along.
      const withSwitch = (key: string, value: Option<unknown>, switchKey: string) => {
        if (value.isNone()) return;
        body[key] = value.unwrap();
        body[switchKey] = true;
      };
      withSwitch("prompt", ctx.getInput(io.prompt), "is_user_input_required");
      someFields(body, [
        ["is_enabled", ctx.getInput(io.enabled)],
        ["background_color", ctx.getInput(io.backgroundColor)],
      ]);
      withSwitch("max_per_stream", ctx.getInput(io.maxPerStream), "is_max_per_stream_enabled");
      withSwitch("max_per_user_per_stream", ctx.getInput(io.maxPerUserPerStream), "is_max_per_user_per_stream_enabled");
      withSwitch("global_cooldown_seconds", ctx.getInput(io.globalCooldown), "is_global_cooldown_enabled");
      someFields(body, [["should_redemptions_skip_request_queue", ctx.getInput(io.skipRequestQueue)]]);
      const reply = await helix("POST", `/channel_points/custom_rewards?broadcaster_id=${encodeURIComponent(me)}`, { body });
      ctx.setOutput(io.out, rewardValue(requireRecord<HelixReward>(reply)));
    },
  });

  action({
    name: "Start Commercial",
    createIO: ({ io }) => ({
      duraton: io.dataInput({ id: "duraton", name: "Duration (s)", type: types.int }),
      retryAfter: io.dataOutput({ id: "retryAfter", name: "Cooldown", type: types.int }),
    }),
    run: async ({ ctx, io, me, helix }) => {
      const record = requireRecord(
        await helix("POST", "/channels/commercial", { body: { broadcaster_id: me, length: ctx.getInput(io.duraton) } }),
      );
      ctx.setOutput(io.retryAfter, typeof record.retry_after === "number" ? record.retry_after : 0);
    },
  });

  action({
    name: "Get Ad Schedule",
    // The duration is shown but not sent.
    createIO: ({ io }) => io.dataInput({ id: "duraton", name: "Duration (s)", type: types.int }),
    run: async ({ me, helix }) => {
      console.log(consoleText(await helix("GET", "/channels/ads", { query: { broadcaster_id: me } })));
    },
  });

  action({
    name: "Snooze Next Ad",
    createIO: ({ io }) => io.dataInput({ id: "duraton", name: "Duration (s)", type: types.int }),
    run: async ({ ctx, io, me, helix }) => {
      console.log(
        consoleText(
          await helix("POST", "/channels/ads/schedule/snooze", { query: { broadcaster_id: me }, body: { length: ctx.getInput(io) } }),
        ),
      );
    },
  });
}

/** From "Edit Custom Reward" to "Delete Custom Reward". */
export function registerRewardChangeNodes(action: HelixAction): void {
  action({
    name: "Edit Custom Reward",
    createIO: ({ io }) => {
      const optional = <T extends typeof types.string | typeof types.int | typeof types.bool>(id: string, name: string, type: T) =>
        io.dataInput({ id, name, type: types.option(type) });
      return {
        id: io.dataInput({ id: "id", name: "Reward Id", type: types.string }),
        title: optional("title", "Title", types.string),
        cost: optional("cost", "Cost", types.int),
        prompt: optional("prompt", "Prompt", types.string),
        isEnabled: optional("isEnabled", "Enabled", types.bool),
        backgroundColor: optional("backgroundColor", "Background Color", types.string),
        userInputRequired: optional("userInputRequired", "User Input Required", types.bool),
        maxRedemptionsPerStreamEnabled: optional("maxRedemptionsPerStreamEnabled", "Max Redemptions Per Stream Enabled", types.bool),
        maxRedemptionsPerStream: optional("maxRedemptionsPerStream", "Max Redemptions Per Stream", types.int),
        maxRedemptionsPerUserPerStreamEnabled: optional(
          "maxRedemptionsPerUserPerStreamEnabled",
          "Max Redemptions Per User Per Stream Enabled",
          types.bool,
        ),
        maxRedemptionsPerUserPerStream: optional("maxRedemptionsPerUserPerStream", "Max Redemptions Per User Per Stream", types.int),
        globalCooldownEnabled: optional("globalCooldownEnabled", "Global Cooldown Enabled", types.bool),
        globalCooldown: optional("globalCooldown", "Global Cooldown", types.int),
        autoFulfill: optional("autoFulfill", "Skip Redemption Queue", types.bool),
        paused: optional("paused", "Paused", types.bool),
        out: io.dataOutput({ id: "out", type: types.struct(reward) }),
      };
    },
    run: async ({ ctx, io, me, helix }) => {
      const id = ctx.getInput(io.id);
      if (id === "") return;
      const body = someFields({}, [
        ["title", ctx.getInput(io.title)],
        ["cost", ctx.getInput(io.cost)],
        ["prompt", ctx.getInput(io.prompt)],
        ["is_enabled", ctx.getInput(io.isEnabled)],
        ["background_color", ctx.getInput(io.backgroundColor)],
        ["is_user_input_required", ctx.getInput(io.userInputRequired)],
        ["is_max_per_stream_enabled", ctx.getInput(io.maxRedemptionsPerStreamEnabled)],
        ["max_per_stream", ctx.getInput(io.maxRedemptionsPerStream)],
        ["max_per_user_per_stream", ctx.getInput(io.maxRedemptionsPerUserPerStream)],
        ["is_max_per_user_per_stream_enabled", ctx.getInput(io.maxRedemptionsPerUserPerStreamEnabled)],
        ["is_global_cooldown_enabled", ctx.getInput(io.globalCooldownEnabled)],
        ["global_cooldown_seconds", ctx.getInput(io.globalCooldown)],
        ["should_redemptions_skip_request_queue", ctx.getInput(io.autoFulfill)],
        ["is_paused", ctx.getInput(io.paused)],
      ]);
      const reply = await helix("PATCH", "/channel_points/custom_rewards", { query: { broadcaster_id: me, id }, body });
      ctx.setOutput(io.out, rewardValue(requireRecord<HelixReward>(reply)));
    },
  });

  action({
    name: "Update Redemption Status",
    createIO: ({ io }) => ({
      redemptionId: io.dataInput({ id: "redemptionId", name: "Redemption ID", type: types.string }),
      rewardId: io.dataInput({ id: "rewardId", name: "Reward ID", type: types.string }),
      status: io.dataInput({ id: "status", name: "Status", type: types.enum(redemptionStatus) }),
      out: io.dataOutput({ id: "out", name: "Redemption", type: types.struct(redemption) }),
    }),
    run: async ({ ctx, io, me, helix }) => {
      const fulfilled = (ctx.getInput(io.status) as EnumValue).variant === "Fulfilled";
      const reply = await helix("PATCH", "/channel_points/custom_rewards/redemptions", {
        query: { id: ctx.getInput(io.redemptionId), broadcaster_id: me, reward_id: ctx.getInput(io.rewardId) },
        body: { status: fulfilled ? "FULFILLED" : "CANCELED" },
      });
      const record = requireRecord(reply);
      const rewardRecord = (record.reward ?? {}) as Record<string, unknown>;
      ctx.setOutput(
        io.out,
        redemption.create({
          id: text(record.id),
          userId: text(record.user_id),
          userName: text(record.user_name),
          userDisplayName: text(record.user_login),
          rewardId: text(rewardRecord.id),
          rewardTitle: text(rewardRecord.title),
          rewardCost: typeof rewardRecord.cost === "number" ? String(rewardRecord.cost) : "",
          rewardPrompt: text(rewardRecord.prompt),
          userInput: text(record.user_input),
          updateStatus: redemptionStatus.variant(record.status === "FULFILLED" ? "Fulfilled" : "Cancelled"),
          redemptionDate: text(record.redeemed_at),
        }),
      );
    },
  });

  action({
    name: "Get Reward By Title",
    createIO: ({ io }) => ({
      title: io.dataInput({ id: "title", name: "Title", type: types.string }),
      manageableOnly: io.dataInput({ id: "manageableOnly", name: "Manageable Only", type: types.bool }),
      out: io.dataOutput({ id: "out", type: types.option(types.struct(reward)) }),
    }),
    run: async ({ ctx, io, me, helix }) => {
      const reply = (await helix("GET", "/channel_points/custom_rewards", {
        query: { broadcaster_id: me, only_manageable_rewards: ctx.getInput(io.manageableOnly) ? "true" : "false" },
      })) as { data?: HelixReward[] } | undefined;
      const title = ctx.getInput(io.title);
      const found = (Array.isArray(reply?.data) ? reply.data : []).find((r) => r.title === title);
      ctx.setOutput(io.out, found === undefined ? None : Some(rewardValue(found)));
    },
  });

  action({
    name: "Delete Custom Reward",
    createIO: ({ io }) => io.dataInput({ id: "id", name: "Reward Id", type: types.string }),
    run: async ({ ctx, io, me, helix }) => {
      await helix("DELETE", "/channel_points/custom_rewards", { query: { broadcaster_id: me, id: ctx.getInput(io) } });
    },
  });
}
