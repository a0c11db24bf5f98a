// Warnings, bans and moderators. Each fails with Helix's message when Twitch refuses it.
import { types } from "@kestrolune/engine";
import type { HelixAction } from "./helixAction";

export function registerModerationNodes(action: HelixAction): void {
  action({
    name: "Warn User",
    createIO: ({ io }) => ({
      userId: io.dataInput({ id: "userId", name: "User ID", type: types.string }),
      reason: io.dataInput({ id: "reason", name: "Reason", type: types.string }),
    }),
    run: async ({ ctx, io, me, helix }) => {
      await helix("POST", "/moderation/warnings", {
        query: { broadcaster_id: me, moderator_id: me },
        body: { data: { user_id: ctx.getInput(io.userId), reason: ctx.getInput(io.reason) } },
      });
    },
  });

  action({
    name: "Ban User",
    createIO: ({ io }) => ({
      userId: io.dataInput({ id: "userId", name: "User ID", type: types.string }),
      duration: io.dataInput({ id: "duration", name: "Duration", type: types.int }),
      reason: io.dataInput({ id: "reason", name: "Reason", type: types.string }),
    }),
    run: async ({ ctx, io, me, helix }) => {
      await helix("POST", "/moderation/bans", {
        query: { broadcaster_id: me, moderator_id: me },
        body: { data: { user_id: ctx.getInput(io.userId), duration: ctx.getInput(io.duration), reason: ctx.getInput(io.reason) } },
      });
    },
  });

  action({
    name: "Unban User",
    createIO: ({ io }) => io.dataInput({ id: "userId", name: "userID", type: types.string }),
    run: async ({ ctx, io, me, helix }) => {
      await helix("DELETE", "/moderation/bans", { query: { broadcaster_id: me, moderator_id: me, user_id: ctx.getInput(io) } });
    },
  });

  action({
    name: "Add Moderator",
    createIO: ({ io }) => io.dataInput({ id: "userId", name: "userID", type: types.string }),
    run: async ({ ctx, io, me, helix }) => {
      await helix("POST", "/moderation/moderators", { query: { broadcaster_id: me, user_id: ctx.getInput(io) } });
    },
  });

  action({
    name: "Remove Moderator",
    createIO: ({ io }) => io.dataInput({ id: "userId", name: "userID", type: types.string }),
    run: async ({ ctx, io, me, helix }) => {
      await helix("DELETE", "/moderation/moderators", { query: { broadcaster_id: me, user_id: ctx.getInput(io) } });
    },
  });
}
