// "Send Chat Message" and the six chat event nodes. Every node registers its channel with its
// sender's chat client while it exists, so the client sits in the channels nodes need.
import {
  createEventBus,
  jsonType,
  jsToJson,
  Maybe,
  newJsonMap,
  types,
  type JSONValue,
  type NodeConfigContext,
  type NormalisedProperties,
  type Package,
} from "@kestrolune/engine";
import { onCleanup, untrack } from "solid-js";
import type { ChatUserstate, DeleteUserstate } from "tmi.js";
import type { ChatClientState } from "./chat";
import { channelKey, oneLine } from "./chatText";
import type { TwitchContext } from "./context";
import type { TwitchResources } from "./resources";

type Lookup = { state: ChatClientState; channel: string };

function chatProperties(resources: TwitchResources) {
  return {
    channel: { name: "Twitch Channel", resource: resources.channel },
    sender: { name: "Sender Account", resource: resources.account },
  };
}

// The schema hands its callbacks these with each property's id filled in; `getProperty` reads by that id.
type ChatProperties = NormalisedProperties<ReturnType<typeof chatProperties>>;

/** The sender's connected chat client and the channel; fails with the node's texts. Reactive. */
function lookup(ctx: TwitchContext, node: Pick<NodeConfigContext, "getProperty">, properties: ChatProperties): Lookup {
  const account = node.getProperty(properties.sender).toNullable();
  const state = account ? ctx.chat.clients.get(account.data.id) : undefined;
  if (!state || state.status !== "connected") throw new Error("No chat client connected");
  const channel = node.getProperty(properties.channel).toNullable();
  if (!channel) throw new Error("Channel not provided");
  return { state, channel };
}

/** Counts the channel as needed until the current reactive scope ends. */
function registerChannel({ state, channel }: Lookup): void {
  const key = channelKey(channel);
  const counts = state.channelListenerCounts;
  untrack(() => counts.set(key, (counts.get(key) ?? 0) + 1));
  onCleanup(() => untrack(() => counts.set(key, Math.max(0, (counts.get(key) ?? 1) - 1))));
}

interface ChatEvent {
  name: string;
  event: string;
  /**
   * The event's arguments after its channel to the value the node's run reads; undefined to
   * ignore it. Only called for the node's own channel: a message elsewhere builds nothing.
   */
  read(first: unknown, second: unknown, third: unknown): Record<string, unknown> | undefined;
  outputs: [id: string, name: string, type: "string" | "bool" | "int" | "optionString" | "jsonMap"][];
}

function emoteMap(emotes: ChatUserstate["emotes"]): Map<string, JSONValue> {
  // Every message gets a map of its own: graphs may change the map they are given.
  const map = newJsonMap();
  // The library gives null when the message has no emotes, the usual case.
  if (emotes === null || emotes === undefined) return map;
  for (const id in emotes) {
    const converted = jsToJson(emotes[id]);
    if (converted) map.set(id, converted);
  }
  return map;
}

const toggled = (name: string, event: string, withLength: boolean): ChatEvent => ({
  name,
  event,
  read: (enabled, length) => ({ enabled: enabled as boolean, length: (length as number) ?? 0 }),
  outputs: withLength
    ? [
        ["enabled", "Enabled", "bool"],
        ["length", "Duration", "int"],
      ]
    : [["enabled", "Enabled", "bool"]],
});

export const chatEvents: ChatEvent[] = [
  {
    name: "Chat Message",
    event: "message",
    read: (tags, text, self) => {
      // The account's own messages start nothing.
      if (self) return undefined;
      const t = tags as ChatUserstate;
      return {
        username: t.username ?? "",
        displayName: t["display-name"] ?? "",
        userId: t["user-id"] ?? "",
        message: text as string,
        messageId: t.id ?? "",
        color: Maybe(t.color || undefined),
        emotes: emoteMap(t.emotes),
        broadcaster: t["room-id"] === t["user-id"],
        mod: t.mod === true,
        vip: (t as { vip?: boolean }).vip === true,
        sub: t.subscriber === true,
      };
    },
    outputs: [
      ["username", "Username", "string"],
      ["displayName", "Display Name", "string"],
      ["userId", "User ID", "string"],
      ["message", "Message", "string"],
      ["messageId", "Message ID", "string"],
      ["color", "User Color", "optionString"],
      ["emotes", "Emotes", "jsonMap"],
      ["broadcaster", "Broadcaster", "bool"],
      ["mod", "Moderator", "bool"],
      ["vip", "VIP", "bool"],
      ["sub", "Subscriber", "bool"],
    ],
  },
  toggled("Slow Mode Toggled", "slowmode", true),
  toggled("Emote Only Mode Toggled", "emoteonly", false),
  toggled("Subscriber Only Mode Toggled", "subscribers", false),
  toggled("Follower Only Mode Toggled", "followersonly", true),
  {
    name: "Chat Message Deleted",
    event: "messagedeleted",
    read: (username, deleted, tags) => ({
      username: username as string,
      deletedMessage: deleted as string,
      messageId: (tags as DeleteUserstate)["target-msg-id"] ?? "",
    }),
    outputs: [
      ["username", "Username", "string"],
      ["deletedMessage", "Deleted Message", "string"],
      ["messageId", "Messasge ID", "string"],
    ],
  },
];

/** The client's listener for a node on `wanted` ("#" and the channel in lower case). */
export function chatHandler(
  definition: ChatEvent,
  wanted: string,
  emit: (data: Record<string, unknown>) => void,
): (channel: unknown, first: unknown, second: unknown, third: unknown) => void {
  // Named arguments rather than a rest list: this runs for every line the client receives.
  return (channel, first, second, third) => {
    if (channel !== wanted) return;
    const data = definition.read(first, second, third);
    if (data !== undefined) emit(data);
  };
}

const pinTypes = {
  string: () => types.string,
  bool: () => types.bool,
  int: () => types.int,
  optionString: () => types.option(types.string),
  jsonMap: () => types.map(jsonType()),
};

export function registerChatNodes(pkg: Package<TwitchContext>, resources: TwitchResources): void {
  const ctx = pkg.ctx;
  const definitions = chatProperties(resources);

  pkg.createSchema({
    name: "Send Chat Message",
    type: "exec",
    properties: definitions,
    createIO: ({ io, ctx: node, properties }) => {
      // The node needs its channel while it exists; createIO reruns when the lookup changes.
      try {
        registerChannel(lookup(ctx, node, properties));
      } catch {
        // No client or channel yet: nothing to register.
      }
      return { message: io.dataInput({ id: "message", name: "Message", type: types.string }) };
    },
    run: async ({ ctx: run, io, properties }) => {
      const { state, channel } = lookup(ctx, run, properties);
      await state.client.say(channel, oneLine(run.getInput(io.message)));
    },
  });

  for (const definition of chatEvents) {
    pkg.createSchema({
      name: definition.name,
      type: "event",
      properties: definitions,
      createIO: ({ io }) => ({
        exec: io.execOutput({ id: "exec" }),
        outputs: definition.outputs.map(([id, name, type]) => io.dataOutput({ id, name, type: pinTypes[type]() })),
      }),
      createListener: ({ ctx: node, properties }) => {
        const found = lookup(ctx, node, properties);
        registerChannel(found);
        const bus = createEventBus<Record<string, unknown>>();
        const wanted = `#${channelKey(found.channel)}`;
        const client = found.state.client;
        const handler = chatHandler(definition, wanted, (data) => bus.emit(data));
        client.on(definition.event as "message", handler);
        onCleanup(() => void client.removeListener(definition.event as "message", handler));
        return bus;
      },
      run: ({ ctx: run, io, data }) => {
        const values = data as Record<string, unknown>;
        for (const output of io.outputs) run.setOutput(output, values[output.id] as never);
        return run.exec(io.exec);
      },
    });
  }
}
