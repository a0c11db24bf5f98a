import { describe, expect, it } from "vitest";
import { jsonToJs, type JSONValue, type Option } from "@kestrolune/engine";
import { chatEvents, chatHandler } from "../../src/twitch/chatNodes";

const event = (name: string) => chatEvents.find((e) => e.name === name)!;

/** What a node on #mychan receives for each call of its client listener. */
function received(name: string, calls: unknown[][]): Record<string, unknown>[] {
  const out: Record<string, unknown>[] = [];
  const handler = chatHandler(event(name), "#mychan", (data) => out.push(data));
  for (const [channel, first, second, third] of calls) handler(channel, first, second, third);
  return out;
}

/** Tags as the chat library parses them; `emotes` is null when the message has none. */
const tags = (extra: Record<string, unknown> = {}) => ({
  username: "viewer",
  "display-name": "Viewer",
  "user-id": "7002",
  "room-id": "1",
  id: "m-1",
  color: "#1E90FF",
  emotes: null,
  mod: false,
  subscriber: true,
  ...extra,
});

const emotesOf = (data: Record<string, unknown>) =>
  Object.fromEntries([...(data.emotes as Map<string, JSONValue>)].map(([id, value]) => [id, jsonToJs(value)]));

describe("the chat event nodes", () => {
  it("start only for their own channel, and Chat Message not for the account's own messages", () => {
    const counts = [[["#mychan", tags(), "hi", false]], [["#other", tags(), "hi", false]], [["#mychan", tags(), "mine", true]]].map(
      (calls) => received("Chat Message", calls).length,
    );
    expect(counts).toEqual([1, 0, 0]);
    expect(received("Slow Mode Toggled", [["#other", true, 30]])).toEqual([]);
  });

  it("read a chat message's outputs from the library's tags", () => {
    const [plain, withEmotes, broadcaster] = received("Chat Message", [
      ["#mychan", tags(), "hello", false],
      ["#mychan", tags({ emotes: { "25": ["0-4", "6-10"] }, color: undefined, vip: true }), "Kappa Kappa", false],
      ["#mychan", tags({ "user-id": "1", mod: true }), "welcome", false],
    ]);
    expect({ ...plain, color: (plain!.color as Option<string>).toNullable(), emotes: emotesOf(plain!) }).toEqual({
      username: "viewer",
      displayName: "Viewer",
      userId: "7002",
      message: "hello",
      messageId: "m-1",
      color: "#1E90FF",
      emotes: {},
      broadcaster: false,
      mod: false,
      vip: false,
      sub: true,
    });
    expect(emotesOf(withEmotes!)).toEqual({ "25": ["0-4", "6-10"] });
    expect((withEmotes!.color as Option<string>).isNone()).toBe(true);
    expect(withEmotes!.vip).toBe(true);
    expect([broadcaster!.broadcaster, broadcaster!.mod]).toEqual([true, true]);
  });

  it("give every message an emote map of its own, which a graph may change", () => {
    const [first, second] = received("Chat Message", [
      ["#mychan", tags(), "one", false],
      ["#mychan", tags(), "two", false],
    ]);
    expect(first!.emotes).not.toBe(second!.emotes);
    (first!.emotes as Map<string, JSONValue>).set("1", { variant: "Null" });
    expect((second!.emotes as Map<string, JSONValue>).size).toBe(0);
  });

  it("read the mode and deletion events", () => {
    expect([
      received("Slow Mode Toggled", [["#mychan", true, 30]]),
      received("Follower Only Mode Toggled", [["#mychan", false, undefined]]),
      received("Emote Only Mode Toggled", [["#mychan", true]]),
      received("Chat Message Deleted", [["#mychan", "viewer", "oops", { "target-msg-id": "m-9" }]]),
    ]).toEqual([
      [{ enabled: true, length: 30 }],
      [{ enabled: false, length: 0 }],
      [{ enabled: true, length: 0 }],
      [{ username: "viewer", deletedMessage: "oops", messageId: "m-9" }],
    ]);
  });
});
