import { describe, expect, it } from "vitest";
import { buildMessage, readMessage, receivedMessages, sentMessages } from "../../src/midi/messages";

const sent = (name: string) => sentMessages.find((n) => n.name === name)!;

describe("received messages", () => {
  // Each row: the bytes, and the one node that fires with its values.
  it.each([
    [[0x90, 60, 100], "Note On", { channel: 0, note: 60, velocity: 100 }],
    [[0x80, 60, 0], "Note Off", { channel: 0, note: 60, velocity: 0 }],
    [[0xb5, 7, 99], "Control Change", { channel: 5, control: 7, data: 99 }],
    [[0xc3, 5], "Program Change", { channel: 3, program: 5, data: 0 }],
    [[0xd1, 40], "Channel Aftertouch", { channel: 1, pressure: 40 }],
    [[0xaf, 60, 33], "Polyphonic Aftertouch", { channel: 15, pressure: 33 }],
    [[0xe2, 0, 64], "Pitch Bend", { channel: 2, delta: 8192 }],
    [[0xe0, 127, 127], "Pitch Bend", { channel: 0, delta: 16383 }],
  ])("%j fires %s", (bytes, name, values) => {
    for (const node of receivedMessages) expect(readMessage(node, bytes)).toEqual(node.name === name ? values : null);
  });

  it.each([[[0xf8]], [[0xfe]], [[0xf0, 1, 2, 0xf7]], [[0x90, 60]], [[0xc3, 5, 0]], [[]]])("%j fires nothing", (bytes) => {
    for (const node of receivedMessages) expect(readMessage(node, bytes)).toBeNull();
  });
});

describe("sent messages", () => {
  it.each([
    ["Note On", 1, { note: 60, velocity: 127 }, [145, 60, 127]],
    ["Note Off", 0, { note: 60, velocity: 0 }, [128, 60, 0]],
    ["Control Change", 15, { control: 7, data: 100 }, [191, 7, 100]],
    ["Program Change", 2, { program: 5 }, [194, 5]],
    ["Channel Aftertouch", 0, { pressure: 127 }, [208, 127]],
    ["Pitch Bend", 0, { delta: 8192 }, [224, 0, 64]],
    ["Pitch Bend", 3, { delta: 16383 }, [227, 127, 127]],
  ])("Send %s on channel %i with %j is %j", (name, channel, values, bytes) => {
    expect(buildMessage(sent(name), channel, values)).toEqual(bytes);
  });

  it.each([
    ["Note On", 16, { note: 60, velocity: 100 }, "Channel must be a whole number from 0 to 15, not 16"],
    ["Note On", -1, { note: 60, velocity: 100 }, "Channel must be a whole number from 0 to 15, not -1"],
    ["Note On", 0, { note: 60, velocity: 128 }, "Velocity must be a whole number from 0 to 127, not 128"],
    ["Control Change", 0, { control: 300, data: 1 }, "Control must be a whole number from 0 to 127, not 300"],
    ["Program Change", 0, { program: 1.5 }, "Program must be a whole number from 0 to 127, not 1.5"],
    ["Pitch Bend", 0, { delta: 16384 }, "Delta must be a whole number from 0 to 16383, not 16384"],
  ])("Send %s refuses channel %i with %j", (name, channel, values, error) => {
    expect(() => buildMessage(sent(name), channel, values)).toThrow(error);
  });
});
