import { createRequire } from "node:module";
import { describe, expect, it } from "vitest";
import { privmsg, type TwitchUserRecord } from "../standins/twitch";

// The stand-in's chat lines as the real chat client splits them, each tag value then unescaped as
// IRCv3 message tags say (the client itself drops escaped line breaks).
const require = createRequire(import.meta.url);
const parser = require("tmi.js/lib/parser") as {
  msg(line: string): { tags: Record<string, string>; command: string; params: string[] };
};
const unescaped: Record<string, string> = { s: " ", ":": ";", r: "\r", n: "\n", "\\": "\\" };
const unescapeTagValue = (value: string) => value.replace(/\\(.)/g, (_, c: string) => unescaped[c] ?? c);

const viewer: TwitchUserRecord = { id: "7", login: "viewer", display_name: "Viewer" };

describe("the Twitch stand-in's PRIVMSG", () => {
  it.each([
    ["a space", "two words"],
    ["a semicolon", "a;b"],
    ["a backslash", "back\\slash\\s"],
    ["line breaks", "one\r\ntwo"],
    ["every one at once", "x; \\\r\n;y"],
  ])("keeps a tag value with %s whole", (_what, value) => {
    const line = privmsg("chan", viewer, "hello there", "m-1", { "custom-reward-id": value, "display-name": value });
    expect(line).not.toMatch(/[\r\n]/);
    const parsed = parser.msg(line);
    expect(parsed.command).toBe("PRIVMSG");
    expect(parsed.params).toEqual(["#chan", "hello there"]);
    expect(unescapeTagValue(parsed.tags["custom-reward-id"])).toBe(value);
    expect(unescapeTagValue(parsed.tags["display-name"])).toBe(value);
    expect(parsed.tags.id).toBe("m-1");
  });
});
