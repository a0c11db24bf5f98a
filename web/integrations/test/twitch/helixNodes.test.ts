import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  Core,
  ExecutionContext,
  None,
  Option,
  Some,
  type ApiClient,
  type Credential,
  type DataInput,
  type DataOutput,
  type Node,
  type Package,
} from "@kestrolune/engine";
import { createTwitchPackage } from "../../src/twitch";
import type { TwitchContext } from "../../src/twitch/context";

// The Helix action nodes over a fetch that answers from a fixture written from Helix's fields,
// recording every request they send.
const me = { id: "7001", login: "streamer", display_name: "Streamer" };
const other = { id: "7002", login: "second", display_name: "Second" };
const A = me.id;

const credential = (id: string, token: string): Credential => ({
  provider: "twitch",
  id,
  displayName: id,
  token: { access_token: token, expires_in: 3600, token_type: "bearer", issuedAt: Date.now() },
});

interface Sent {
  method: string;
  path: string;
  query: [string, string][];
  body: unknown;
  token: string;
}

type Reply = { status: number; body?: unknown };

const rewardRecord = {
  id: "rw1",
  title: "Hydrate",
  cost: 50,
  prompt: "Drink",
  is_enabled: true,
  background_color: "#00E5CB",
  max_per_stream_setting: { is_enabled: true, max_per_stream: 3 },
  max_per_user_per_stream_setting: { is_enabled: false, max_per_user_per_stream: 0 },
  global_cooldown_setting: { is_enabled: true, global_cooldown_seconds: 60 },
  is_paused: false,
  is_in_stock: true,
  should_redemptions_skip_request_queue: false,
  redemptions_redeemed_current_stream: null,
  cooldown_expires_at: "2026-01-01T00:01:00Z",
};

const rewardValue = {
  id: "rw1",
  title: "Hydrate",
  cost: 50,
  prompt: Some("Drink"),
  enabled: true,
  bgColor: "#00E5CB",
  maxRedemptionsPerStream: Some(3),
  maxRedemptionsPerUserPerStream: None,
  globalCooldown: Some(60),
  paused: false,
  inStock: true,
  skipRequestQueue: false,
  redemptionsThisStream: None,
  cooldownExpire: Some('"2026-01-01T00:01:00Z"'),
};

const viewerRecord = {
  id: "9",
  login: "viewer",
  display_name: "Viewer",
  type: "staff",
  broadcaster_type: "affiliate",
  description: "hi",
  profile_image_url: "https://img/p.png",
  offline_image_url: "https://img/o.png",
  created_at: "2020-01-02T03:04:05Z",
};

/** Helix's replies by "METHOD /path"; a route missing here answers 204. */
const fixture: Record<string, unknown> = {
  "GET /channels": {
    data: [
      {
        broadcaster_id: "42",
        broadcaster_login: "caster",
        broadcaster_name: "Caster",
        broadcaster_language: "en",
        game_id: "743",
        game_name: "Chess",
        title: "Openings",
        delay: 5,
        tags: ["English", "Chess"],
      },
    ],
  },
  "GET /games": { data: [{ id: "509658", name: "Just Chatting" }] },
  "GET /streams": {
    data: [
      {
        user_login: "caster",
        user_name: "Caster",
        game_id: "743",
        game_name: "Chess",
        title: "Live",
        viewer_count: 12,
        started_at: "2026-01-01T00:00:00Z",
        language: "en",
        thumbnail_url: "https://t/{width}x{height}.jpg",
      },
    ],
  },
  "POST /clips": { data: [{ id: "clip1", edit_url: "https://clips.twitch.tv/clip1/edit" }] },
  "GET /hypetrain/events": {
    data: [
      { event_data: { cooldown_end_time: "2026-01-01T01:00:00Z", expires_at: "2026-01-01T00:05:00Z", level: 2, goal: 1000, total: 600 } },
    ],
  },
  "GET /subscriptions": {
    data: [
      {
        tier: "1000",
        user_id: "9",
        user_login: "viewer",
        user_name: "Viewer",
        plan_name: "Channel Sub",
        is_gift: true,
        gifter_login: "gift",
        gifter_name: "Gift",
        gifter_id: "8",
      },
    ],
  },
  "GET /channels/followers": { data: [{ user_id: "9", followed_at: "2025-05-05T00:00:00Z" }] },
  "GET /channels/vips": { data: [{ user_id: "9" }] },
  "GET /moderation/moderators": { data: [{ user_id: "9" }] },
  "POST /channel_points/custom_rewards": { data: [rewardRecord] },
  "PATCH /channel_points/custom_rewards": { data: [rewardRecord] },
  "GET /channel_points/custom_rewards": { data: [{ ...rewardRecord, id: "other", title: "Hydrate later" }, rewardRecord] },
  "POST /channels/commercial": { data: [{ length: 30, message: "", retry_after: 480 }] },
  "GET /channels/ads": { data: [{ next_ad_at: 1 }] },
  "POST /channels/ads/schedule/snooze": { data: [{ snooze_count: 1 }] },
  "PATCH /channel_points/custom_rewards/redemptions": {
    data: [
      {
        id: "rd1",
        user_id: "9",
        user_login: "viewer",
        user_name: "Viewer",
        user_input: "thanks",
        status: "CANCELED",
        redeemed_at: "2026-01-01T00:00:00Z",
        reward: { id: "rw1", title: "Hydrate", prompt: "Drink", cost: 50 },
      },
    ],
  },
  "GET /chat/chatters": { data: [{ user_id: "9", user_login: "viewer", user_name: "Viewer" }], pagination: {} },
  "GET /chat/color": { data: [{ user_id: "9", user_login: "viewer", user_name: "Viewer", color: "#9146FF" }] },
  "GET /polls": { data: [] },
};

function harness(answer: (sent: Sent) => Reply | undefined = () => undefined) {
  const sent: Sent[] = [];
  const tokens = new Map([
    ["t-me", me],
    ["t-other", other],
    ["fresh", me],
  ]);
  const fetch = (async (url: string, init: RequestInit) => {
    const address = new URL(url);
    const token = String((init.headers as Record<string, string>).Authorization).replace("Bearer ", "");
    const entry: Sent = {
      method: String(init.method),
      path: address.pathname.replace(/^\/helix/, ""),
      query: [...address.searchParams],
      body: typeof init.body === "string" ? JSON.parse(init.body) : init.body,
      token,
    };
    const user = tokens.get(token);
    const reply: Reply =
      answer(entry) ??
      (!user
        ? { status: 401, body: { error: "Unauthorized", status: 401, message: "Invalid OAuth token" } }
        : entry.method === "GET" && entry.path === "/users"
          ? { status: 200, body: { data: entry.query.length === 0 ? [user] : [viewerRecord] } }
          : `${entry.method} ${entry.path}` in fixture
            ? { status: 200, body: fixture[`${entry.method} ${entry.path}`] }
            : { status: 204 });
    // Enabling the accounts is not what these tests look at.
    if (!(entry.method === "GET" && entry.path === "/users" && entry.query.length === 0)) sent.push(entry);
    return new Response(reply.status === 204 ? null : JSON.stringify(reply.body), { status: reply.status });
  }) as typeof globalThis.fetch;
  const credentials = [credential(me.id, "t-me"), credential(other.id, "t-other")];
  let refreshes = 0;
  const api: ApiClient = {
    getCredentials: async () => ({ status: 200, body: credentials, headers: {} }),
    refreshCredential: async ({ params }) => {
      refreshes++;
      return { status: 200, body: credential(params.providerUserId, "fresh"), headers: {} };
    },
    getUser: async () => ({ status: 200, body: null, headers: {} }),
  };
  const core = new Core({ fetch, api });
  const pkg = core.registerPackage((c) => createTwitchPackage(c, { fetch })) as Package<TwitchContext>;
  return { core, pkg, sent, refreshes: () => refreshes, credentials };
}

async function ready(h: ReturnType<typeof harness>, accounts = [me.id]) {
  for (const id of accounts) await h.pkg.ctx.auth.enableAccount(id);
  const project = h.core.project;
  const accountType = [...h.pkg.resources].find((r) => r.name === "Twitch Account")!;
  const items = new Map(
    accounts.map((id) => {
      const item = project.createResource({ type: accountType, name: id });
      (item as { sourceId: string | null }).sourceId = id;
      return [id, item.id] as const;
    }),
  );
  const graph = project.createGraph();
  return (name: string, inputs: Record<string, unknown> = {}, account = me.id): Node => {
    const schema = h.pkg.schema(name);
    if (!schema) throw new Error(`no node ${name}`);
    const node = graph.createNode({ schema, position: { x: 0, y: 0 } });
    for (const [id, value] of Object.entries(inputs)) (node.input(id) as DataInput).setDefaultValue(value);
    node.setProperty("account", items.get(account) ?? null);
    return node;
  };
}

/** Runs one node; answers its outputs by id (options as their held value or null). */
async function runNode(node: Node): Promise<Record<string, unknown>> {
  const run = new ExecutionContext(node);
  await run.execNode(node);
  const outputs: Record<string, unknown> = {};
  for (const pin of node.state.outputs) {
    if (pin.id === "exec") continue;
    const value = run.data.get(pin as DataOutput);
    outputs[pin.id] = value instanceof Option ? value.toNullable() : value;
  }
  return outputs;
}

const q = (entries: Record<string, string>) => Object.entries(entries);
const mod = { broadcaster_id: A, moderator_id: A };

type Row = [name: string, inputs: Record<string, unknown>, requests: Omit<Sent, "token">[], outputs: Record<string, unknown>];

const rows: Row[] = [
  [
    "Warn User",
    { userId: "9", reason: "spam" },
    [{ method: "POST", path: "/moderation/warnings", query: q(mod), body: { data: { user_id: "9", reason: "spam" } } }],
    {},
  ],
  [
    "Ban User",
    { userId: "9", duration: 600, reason: "spam" },
    [{ method: "POST", path: "/moderation/bans", query: q(mod), body: { data: { user_id: "9", duration: 600, reason: "spam" } } }],
    {},
  ],
  [
    "Unban User",
    { userId: "9" },
    [{ method: "DELETE", path: "/moderation/bans", query: q({ ...mod, user_id: "9" }), body: undefined }],
    {},
  ],
  [
    "Add Moderator",
    { userId: "9" },
    [{ method: "POST", path: "/moderation/moderators", query: q({ broadcaster_id: A, user_id: "9" }), body: undefined }],
    {},
  ],
  [
    "Remove Moderator",
    { userId: "9" },
    [{ method: "DELETE", path: "/moderation/moderators", query: q({ broadcaster_id: A, user_id: "9" }), body: undefined }],
    {},
  ],
  [
    "Get Channel Info",
    { broadcasterId: "42" },
    [{ method: "GET", path: "/channels", query: q({ broadcaster_id: "42" }), body: undefined }],
    {
      broadcasterId: "42",
      broadcasterLogin: "caster",
      broadcasterDisplay: "Caster",
      broadcasterLanguage: "en",
      title: "Openings",
      catagory: "Chess",
      catagoryId: "743",
      tags: ["English", "Chess"],
      delay: 5,
    },
  ],
  [
    "Modify Channel Info",
    { title: "New title", broadcasterLanguage: "", catagoryName: "", tags: [], delay: 0 },
    [{ method: "PATCH", path: "/channels", query: q({ broadcaster_id: A }), body: { title: "New title", tags: [] } }],
    {},
  ],
  [
    "Get Stream info",
    { broadcasterId: "42" },
    [{ method: "GET", path: "/streams", query: q({ user_id: "42" }), body: undefined }],
    {
      live: true,
      broadcasterId: "42",
      broadcasterLogin: "caster",
      broadcasterDisplay: "Caster",
      broadcasterLanguage: "en",
      title: "Live",
      catagory: "Chess",
      catagoryId: "743",
      viewerCount: 12,
      startedAt: "2026-01-01T00:00:00Z",
      thumbnailUrl: "https://t/{width}x{height}.jpg",
    },
  ],
  [
    "Create Clip",
    {},
    [{ method: "POST", path: "/clips", query: q({ broadcaster_id: A }), body: undefined }],
    { clipId: "clip1", editUrl: "https://clips.twitch.tv/clip1/edit" },
  ],
  [
    "Send Whisper",
    { userId: "9", message: "psst" },
    [{ method: "POST", path: "/whispers", query: q({ from_user_id: A, to_user_id: "9" }), body: { message: "psst" } }],
    {},
  ],
  [
    "Get Hype Train",
    {},
    [{ method: "GET", path: "/hypetrain/events", query: q({ broadcaster_id: A }), body: undefined }],
    { cooldownEndTime: "2026-01-01T01:00:00Z", expiresAt: "2026-01-01T00:05:00Z", level: 2, goal: 1000, total: 600 },
  ],
  [
    "Check User Subscription",
    { userId: "9" },
    [{ method: "GET", path: "/subscriptions", query: q({ user_id: "9", broadcaster_id: A }), body: undefined }],
    {
      out: {
        tier: "1000",
        userId: "9",
        userLogin: "viewer",
        userName: "Viewer",
        planName: "Channel Sub",
        gifted: true,
        gifterName: Some("gift"),
        gifterDisplayName: Some("Gift"),
        gifterId: Some("8"),
      },
    },
  ],
  [
    "Check User Follow",
    { userId: "9" },
    [{ method: "GET", path: "/channels/followers", query: q({ broadcaster_id: A, user_id: "9" }), body: undefined }],
    { following: true, followedAt: "2025-05-05T00:00:00Z" },
  ],
  [
    "Check User VIP",
    { userId: "9" },
    [{ method: "GET", path: "/channels/vips", query: q({ broadcaster_id: A, user_id: "9" }), body: undefined }],
    { vip: true },
  ],
  [
    "Check User Mod",
    { userId: "9" },
    [{ method: "GET", path: "/moderation/moderators", query: q({ broadcaster_id: A, user_id: "9" }), body: undefined }],
    { moderator: true },
  ],
  [
    "Create Custom Reward",
    {
      title: "Hydrate",
      cost: 50,
      prompt: Some("Drink"),
      enabled: None,
      backgroundColor: Some("#00E5CB"),
      maxPerStream: Some(3),
      maxPerUserPerStream: None,
      globalCooldown: Some(60),
      skipRequestQueue: Some(false),
    },
    [
      {
        method: "POST",
        path: "/channel_points/custom_rewards",
        query: q({ broadcaster_id: A }),
        body: {
          title: "Hydrate",
          cost: 50,
          prompt: "Drink",
          is_user_input_required: true,
          background_color: "#00E5CB",
          max_per_stream: 3,
          is_max_per_stream_enabled: true,
          global_cooldown_seconds: 60,
          is_global_cooldown_enabled: true,
          should_redemptions_skip_request_queue: false,
        },
      },
    ],
    { out: rewardValue },
  ],
  [
    "Start Commercial",
    { duraton: 30 },
    [{ method: "POST", path: "/channels/commercial", query: [], body: { broadcaster_id: A, length: 30 } }],
    { retryAfter: 480 },
  ],
  ["Get Ad Schedule", { duraton: 30 }, [{ method: "GET", path: "/channels/ads", query: q({ broadcaster_id: A }), body: undefined }], {}],
  [
    "Snooze Next Ad",
    { duraton: 30 },
    [{ method: "POST", path: "/channels/ads/schedule/snooze", query: q({ broadcaster_id: A }), body: { length: 30 } }],
    {},
  ],
  [
    "Edit Custom Reward",
    {
      id: "rw1",
      title: Some("Hydrate"),
      isEnabled: Some(true),
      maxRedemptionsPerStreamEnabled: Some(true),
      maxRedemptionsPerStream: Some(3),
      autoFulfill: Some(true),
      paused: Some(false),
    },
    [
      {
        method: "PATCH",
        path: "/channel_points/custom_rewards",
        query: q({ broadcaster_id: A, id: "rw1" }),
        body: {
          title: "Hydrate",
          is_enabled: true,
          is_max_per_stream_enabled: true,
          max_per_stream: 3,
          should_redemptions_skip_request_queue: true,
          is_paused: false,
        },
      },
    ],
    { out: rewardValue },
  ],
  [
    "Update Redemption Status",
    { redemptionId: "rd1", rewardId: "rw1", status: { variant: "Cancelled" } },
    [
      {
        method: "PATCH",
        path: "/channel_points/custom_rewards/redemptions",
        query: q({ id: "rd1", broadcaster_id: A, reward_id: "rw1" }),
        body: { status: "CANCELED" },
      },
    ],
    {
      out: {
        id: "rd1",
        userId: "9",
        userName: "Viewer",
        userDisplayName: "viewer",
        rewardId: "rw1",
        rewardTitle: "Hydrate",
        rewardCost: "50",
        rewardPrompt: "Drink",
        userInput: "thanks",
        updateStatus: { variant: "Cancelled" },
        redemptionDate: "2026-01-01T00:00:00Z",
      },
    },
  ],
  [
    "Get Reward By Title",
    { title: "Hydrate", manageableOnly: true },
    [
      {
        method: "GET",
        path: "/channel_points/custom_rewards",
        query: q({ broadcaster_id: A, only_manageable_rewards: "true" }),
        body: undefined,
      },
    ],
    { out: rewardValue },
  ],
  [
    "Delete Custom Reward",
    { id: "rw1" },
    [{ method: "DELETE", path: "/channel_points/custom_rewards", query: q({ broadcaster_id: A, id: "rw1" }), body: undefined }],
    {},
  ],
  [
    "Get User By Login",
    { login: "Viewer" },
    [{ method: "GET", path: "/users", query: q({ login: "Viewer" }), body: undefined }],
    {
      userId: "9",
      userLogin: "Viewer",
      displayName: "Viewer",
      type: { variant: "Staff" },
      broadcasterType: { variant: "Affliate" },
      description: "hi",
      profileImageUrl: "https://img/p.png",
      offlineImageUrl: "https://img/o.png",
      createdAt: '"2020-01-02T03:04:05Z"',
    },
  ],
  [
    "Get User By ID",
    { userId: "9" },
    [{ method: "GET", path: "/users", query: q({ id: "9" }), body: undefined }],
    {
      userId: "9",
      userLogin: "viewer",
      displayName: "Viewer",
      type: { variant: "Staff" },
      broadcasterType: { variant: "Affliate" },
      description: "hi",
      profileImageUrl: "https://img/p.png",
      offlineImageUrl: "https://img/o.png",
      createdAt: '"2020-01-02T03:04:05Z"',
    },
  ],
  [
    "Follower Only Mode",
    { delay: 10, enabled: true },
    [{ method: "PATCH", path: "/chat/settings", query: q(mod), body: { follower_mode: true, follower_mode_duration: 10 } }],
    {},
  ],
  [
    "Get Chatters",
    { first: None, after: Some("cursor") },
    [{ method: "GET", path: "/chat/chatters", query: q({ ...mod, first: "100", after: "cursor" }), body: undefined }],
    { chatters: [{ user_id: "9", user_login: "viewer", user_name: "Viewer" }] },
  ],
  [
    "Get User Chat Color By ID",
    { userId: "9" },
    [{ method: "GET", path: "/chat/color", query: q({ user_id: "9" }), body: undefined }],
    { color: "#9146FF" },
  ],
  [
    "Slow Mode",
    { delay: 30, enabled: true },
    [{ method: "PATCH", path: "/chat/settings", query: q(mod), body: { slow_mode: true, slow_mode_duration: 30 } }],
    {},
  ],
  [
    "Moderation Chat Delay",
    { delay: 4, enabled: false },
    [{ method: "PATCH", path: "/chat/settings", query: q(mod), body: { non_moderator_chat_delay: false } }],
    {},
  ],
  ["Sub Only Mode", { enabled: true }, [{ method: "PATCH", path: "/chat/settings", query: q(mod), body: { subscriber_mode: true } }], {}],
  [
    "Unique Chat Mode",
    { enabled: false },
    [{ method: "PATCH", path: "/chat/settings", query: q(mod), body: { unique_chat_mode: false } }],
    {},
  ],
  ["Emote Only Mode", { enabled: true }, [{ method: "PATCH", path: "/chat/settings", query: q(mod), body: { emote_mode: true } }], {}],
  [
    "Shoutout User",
    { toId: "42" },
    [
      {
        method: "POST",
        path: "/chat/shoutouts",
        query: q({ from_broadcaster_id: A, moderator_id: A, to_broadcaster_id: "42" }),
        body: undefined,
      },
    ],
    {},
  ],
  [
    "Get Polls",
    { id: Some("p1"), first: None, after: Some("c") },
    [{ method: "GET", path: "/polls", query: q({ broadcaster_id: A, id: "p1", after: "c" }), body: undefined }],
    { polls: undefined, pagination: undefined },
  ],
  [
    "Send Announcement",
    { announcement: "Hello", color: { variant: "default" } },
    [{ method: "POST", path: "/chat/announcements", query: q(mod), body: { message: "Hello", color: "primary" } }],
    {},
  ],
];

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "log").mockImplementation(() => undefined);
  return () => vi.restoreAllMocks();
});

describe("the Helix action nodes", () => {
  it("are registered with their types in order", () => {
    const { pkg } = harness();
    const names = [...pkg.schemas.keys()];
    expect(names.slice(0, rows.length)).toEqual(rows.map(([name]) => name));
    expect([...pkg.structs.keys()]).toEqual(expect.arrayContaining(["Redemption", "Reward"]));
    expect([...pkg.structs.keys()].indexOf("Redemption")).toBeLessThan([...pkg.structs.keys()].indexOf("Reward"));
    expect([...pkg.enums.keys()].slice(0, 5)).toEqual([
      "Redemption Status",
      "User Type",
      "Broadcaster Type",
      "Announcement Color",
      "Time Period",
    ]);
  });

  it.each(rows)("%s sends its request and reads the reply", async (name, inputs, requests, outputs) => {
    const h = harness();
    const place = await ready(h);
    const result = await runNode(place(name, inputs));
    expect(h.sent.map(({ token: _, ...request }) => request)).toEqual(requests);
    expect(h.sent.every((s) => s.token === "t-me")).toBe(true);
    for (const [id, value] of Object.entries(outputs)) expect(result[id], id).toEqual(value);
  });
});

describe("replies without a record", () => {
  const empty = () => ({ status: 200, body: { data: [] } });

  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ["Get Stream info", { broadcasterId: "42" }, { live: false, broadcasterId: "42", title: undefined, viewerCount: undefined }],
    ["Check User Follow", { userId: "9" }, { following: false, followedAt: null }],
    ["Check User Subscription", { userId: "9" }, { out: null }],
    ["Check User VIP", { userId: "9" }, { vip: false }],
    ["Check User Mod", { userId: "9" }, { moderator: false }],
    ["Get Reward By Title", { title: "Nope" }, { out: null }],
  ])("%s reports absence", async (name, inputs, outputs) => {
    const h = harness((s) => (s.query.length > 0 || s.path !== "/users" ? empty() : undefined));
    const place = await ready(h);
    const result = await runNode(place(name, inputs));
    for (const [id, value] of Object.entries(outputs)) expect(result[id], id).toEqual(value);
  });

  it("Get Reward By Title matches the title exactly", async () => {
    const h = harness();
    const place = await ready(h);
    expect((await runNode(place("Get Reward By Title", { title: "hydrate" }))).out).toBeNull();
  });

  it.each([
    ["Get User By Login", { login: "ghost" }, "No user found"],
    ["Get User By ID", { userId: "0" }, "No user found"],
    ["Get Channel Info", { broadcasterId: "0" }, "Twitch's reply holds no record"],
  ])("%s fails", async (name, inputs, message) => {
    const h = harness((s) => (s.query.length > 0 ? empty() : undefined));
    const place = await ready(h);
    await expect(runNode(place(name, inputs))).rejects.toThrow(message);
  });

  it("Get User Chat Color By ID gives None for a user without a chosen colour", async () => {
    const h = harness((s) => (s.path === "/chat/color" ? { status: 200, body: { data: [{ user_id: "9", color: "" }] } } : undefined));
    const place = await ready(h);
    expect((await runNode(place("Get User Chat Color By ID", { userId: "9" }))).color).toBeNull();
  });
});

describe("requests with conditions", () => {
  it("Modify Channel Info looks the category up first and sends only the inputs that are set", async () => {
    const h = harness();
    const place = await ready(h);
    await runNode(
      place("Modify Channel Info", { broadcasterLanguage: "de", title: "", catagoryName: "Just Chatting", tags: ["a"], delay: 3 }),
    );
    expect(h.sent.map((s) => [s.method, s.path, s.query, s.body])).toEqual([
      ["GET", "/games", q({ name: "Just Chatting" }), undefined],
      ["PATCH", "/channels", q({ broadcaster_id: A }), { broadcaster_language: "de", delay: 3, tags: ["a"], game_id: "509658" }],
    ]);
  });

  it("Edit Custom Reward with no reward id sends nothing and sets no output", async () => {
    const h = harness();
    const place = await ready(h);
    expect((await runNode(place("Edit Custom Reward", { id: "", title: Some("x") }))).out).toBeUndefined();
    expect(h.sent).toEqual([]);
  });

  it("Slow Mode switched off sends only the switch", async () => {
    const h = harness();
    const place = await ready(h);
    await runNode(place("Slow Mode", { delay: 30, enabled: false }));
    expect(h.sent.map((s) => s.body)).toEqual([{ slow_mode: false }]);
  });

  it("Send Announcement sends a colour variant by its name", async () => {
    const h = harness();
    const place = await ready(h);
    await runNode(place("Send Announcement", { announcement: "Hi", color: { variant: "purple" } }));
    expect(h.sent.map((s) => s.body)).toEqual([{ message: "Hi", color: "purple" }]);
  });
});

describe("accounts and errors", () => {
  it.each([
    ["Ban User", { userId: "9", duration: 0, reason: "" }],
    ["Delete Custom Reward", { id: "rw1" }],
    ["Slow Mode", { delay: 3, enabled: true }],
    ["Get Ad Schedule", {}],
    ["Get Polls", {}],
  ])("a 403 fails %s with Helix's message", async (name, inputs) => {
    const h = harness((s) =>
      s.path === "/users"
        ? undefined
        : { status: 403, body: { error: "Forbidden", status: 403, message: "Missing scope: moderator:manage:banned_users" } },
    );
    const place = await ready(h);
    await expect(runNode(place(name, inputs))).rejects.toThrow("Missing scope: moderator:manage:banned_users");
  });

  it("a 401 refreshes the credential once and the request succeeds", async () => {
    const h = harness((s) =>
      s.path === "/clips" && s.token === "t-me" ? { status: 401, body: { message: "Invalid OAuth token" } } : undefined,
    );
    const place = await ready(h);
    expect((await runNode(place("Create Clip"))).clipId).toBe("clip1");
    expect(h.refreshes()).toBe(1);
    expect(h.sent.map((s) => s.token)).toEqual(["t-me", "fresh"]);
  });

  it("the account property chooses the bearer token and the broadcaster", async () => {
    const h = harness();
    const place = await ready(h, [me.id, other.id]);
    await runNode(place("Create Clip", {}, other.id));
    expect(h.sent.map((s) => [s.token, s.query])).toEqual([["t-other", q({ broadcaster_id: other.id })]]);
  });

  it("without an account nothing is sent", async () => {
    const h = harness();
    const place = await ready(h, []);
    await expect(runNode(place("Ban User", { userId: "9" }, "none"))).rejects.toThrow("No Twitch account available!");
    expect(h.sent).toEqual([]);
  });
});
