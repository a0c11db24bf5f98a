import { describe, expect, it } from "vitest";
import { firstMixerId, parseReply, patchEvents, type PatchOperation } from "../../src/goxlr/messages";

describe("GoXLR replies", () => {
  it.each([
    ["not JSON", "{id:", undefined],
    ["no id", JSON.stringify({ data: "Ok" }), undefined],
    ["an unknown data text", JSON.stringify({ id: 0, data: "Nope" }), undefined],
    ["a status without levels", JSON.stringify({ id: 0, data: { Status: { mixers: { S1: {} } } } }), undefined],
    ["a patch operation without a path", JSON.stringify({ id: 1, data: { Patch: [{ op: "replace", value: 1 }] } }), undefined],
    ["a move without from", JSON.stringify({ id: 1, data: { Patch: [{ op: "move", path: "/a" }] } }), undefined],
    ["Ok", JSON.stringify({ id: 0, data: "Ok" }), "Ok"],
    ["an error", JSON.stringify({ id: 0, data: { Error: "bad" } }), { Error: "bad" }],
  ])("%s", (_, text, expected) => {
    expect(parseReply(text)).toEqual(expected);
  });

  it("a status names its first mixer; further fields are allowed", () => {
    const reply = parseReply(
      JSON.stringify({
        id: 0,
        data: {
          Status: { config: {}, mixers: { S1: { levels: { volumes: { Mic: 1 } }, hardware: {} }, S2: { levels: { volumes: {} } } } },
        },
      }),
    );
    expect(reply && firstMixerId(reply)).toBe("S1");
    expect(firstMixerId("Ok")).toBeUndefined();
  });
});

describe("GoXLR patches", () => {
  const op = (o: string, path: string, value?: unknown) => ({ op: o, path, value }) as PatchOperation;
  it.each([
    [
      "only add and replace count",
      [op("remove", "/mixers/S1/levels/volumes/Mic"), op("replace", "/mixers/S1/levels/volumes/Chat", 49.6)],
      [{ name: "levelsChange", data: { channel: "Chat", value: 50 } }],
    ],
    ["test is skipped", [op("test", "/mixers/S1/levels/volumes/Chat", 10)], []],
    [
      "halves round upward",
      [op("add", "/mixers/S1/levels/volumes/Game", 2.5), op("add", "/mixers/S1/levels/volumes/Game", -2.5)],
      [
        { name: "levelsChange", data: { channel: "Game", value: 3 } },
        { name: "levelsChange", data: { channel: "Game", value: -2 } },
      ],
    ],
    [
      "a button keeps its value as it came",
      [op("replace", "/mixers/S1/button_down/Fader1Mute", true)],
      [{ name: "buttonDown", data: { buttonName: "Fader1Mute", state: true } }],
    ],
    [
      "a fader's mute state",
      [op("replace", "/mixers/S1/fader_status/A", false)],
      [{ name: "faderStatus", data: { channel: "A", state: false } }],
    ],
    [
      "an effect dial",
      [op("replace", "/mixers/S1/effects/current/reverb/amount", 33.4)],
      [{ name: "effects", data: { dial: "reverb", amount: 33 } }],
    ],
    ["other kinds say nothing", [op("replace", "/mixers/S1/router/Microphone/Headphones", true), op("replace", "/config/x/levels", 1)], []],
    [
      "a level without a channel or a number says nothing",
      [op("replace", "/mixers/S1/levels", 1), op("replace", "/mixers/S1/levels/volumes/Mic", "loud")],
      [],
    ],
  ])("%s", (_, operations, events) => {
    expect(patchEvents(operations)).toEqual(events);
  });
});
