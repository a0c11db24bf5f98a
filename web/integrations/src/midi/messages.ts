// Channel messages as the MIDI package's nodes read and write them.

/** The high four bits of a channel message's status byte. */
export const messageKinds = {
  noteOff: 8,
  noteOn: 9,
  polyphonicAftertouch: 10,
  controlChange: 11,
  programChange: 12,
  channelAftertouch: 13,
  pitchBend: 14,
} as const;
export type MessageKind = keyof typeof messageKinds;

/** A pin: id and display name. */
export type Pin = readonly [id: string, name: string];

export interface ReceivedMessage {
  /** Display name of the event node. */
  name: string;
  kind: MessageKind;
  length: 2 | 3;
  outputs: readonly Pin[];
  read(bytes: readonly number[]): Record<string, number>;
}

const channel: Pin = ["channel", "Channel"];
const channelOf = (bytes: readonly number[]) => bytes[0] & 15;

export const receivedMessages: readonly ReceivedMessage[] = [
  {
    name: "Note On",
    kind: "noteOn",
    length: 3,
    outputs: [channel, ["note", "Note"], ["velocity", "Velocity"]],
    read: (b) => ({ channel: channelOf(b), note: b[1], velocity: b[2] }),
  },
  {
    name: "Note Off",
    kind: "noteOff",
    length: 3,
    outputs: [channel, ["note", "Note"], ["velocity", "Velocity"]],
    read: (b) => ({ channel: channelOf(b), note: b[1], velocity: b[2] }),
  },
  {
    name: "Control Change",
    kind: "controlChange",
    length: 3,
    outputs: [channel, ["control", "Control"], ["data", "Data"]],
    read: (b) => ({ channel: channelOf(b), control: b[1], data: b[2] }),
  },
  {
    name: "Program Change",
    kind: "programChange",
    length: 2,
    // A program change has no second data byte: Data is always 0.
    outputs: [channel, ["program", "Program"], ["data", "Data"]],
    read: (b) => ({ channel: channelOf(b), program: b[1], data: 0 }),
  },
  {
    name: "Channel Aftertouch",
    kind: "channelAftertouch",
    length: 2,
    outputs: [channel, ["pressure", "Pressure"]],
    read: (b) => ({ channel: channelOf(b), pressure: b[1] }),
  },
  {
    name: "Polyphonic Aftertouch",
    kind: "polyphonicAftertouch",
    length: 3,
    outputs: [channel, ["pressure", "Pressure"]],
    read: (b) => ({ channel: channelOf(b), pressure: b[2] }),
  },
  {
    name: "Pitch Bend",
    kind: "pitchBend",
    length: 3,
    outputs: [channel, ["delta", "Delta"]],
    read: (b) => ({ channel: channelOf(b), delta: b[2] * 128 + b[1] }),
  },
];

/** The node's values when the bytes are its kind of message, else null. */
export function readMessage(node: ReceivedMessage, bytes: readonly number[]): Record<string, number> | null {
  if (bytes.length !== node.length || bytes[0] >> 4 !== messageKinds[node.kind]) return null;
  return node.read(bytes);
}

export interface SentMessage {
  /** The node's display name is "Send " followed by this. */
  name: string;
  kind: MessageKind;
  /** The node's own inputs, after Channel. */
  inputs: readonly Pin[];
  /** Largest value of each own input. */
  max: number;
  data(values: Record<string, number>): number[];
}

export const sentMessages: readonly SentMessage[] = [
  {
    name: "Note On",
    kind: "noteOn",
    inputs: [
      ["note", "Note"],
      ["velocity", "Velocity"],
    ],
    max: 127,
    data: (v) => [v.note, v.velocity],
  },
  {
    name: "Note Off",
    kind: "noteOff",
    inputs: [
      ["note", "Note"],
      ["velocity", "Velocity"],
    ],
    max: 127,
    data: (v) => [v.note, v.velocity],
  },
  {
    name: "Control Change",
    kind: "controlChange",
    inputs: [
      ["control", "Control"],
      ["data", "Data"],
    ],
    max: 127,
    data: (v) => [v.control, v.data],
  },
  { name: "Program Change", kind: "programChange", inputs: [["program", "Program"]], max: 127, data: (v) => [v.program] },
  { name: "Channel Aftertouch", kind: "channelAftertouch", inputs: [["pressure", "Pressure"]], max: 127, data: (v) => [v.pressure] },
  { name: "Pitch Bend", kind: "pitchBend", inputs: [["delta", "Delta"]], max: 16383, data: (v) => [v.delta & 127, v.delta >> 7] },
];

function checkRange(name: string, value: number, max: number) {
  if (!Number.isInteger(value) || value < 0 || value > max)
    throw new Error(`${name} must be a whole number from 0 to ${max}, not ${value}`);
}

/**
 * The bytes of the node's message. Out-of-range values would turn into another message
 * kind (channel 16) or put a status byte among the data (128), so they are refused.
 */
export function buildMessage(node: SentMessage, channelValue: number, values: Record<string, number>): number[] {
  checkRange("Channel", channelValue, 15);
  for (const [id, name] of node.inputs) checkRange(name, values[id], node.max);
  return [(messageKinds[node.kind] << 4) | channelValue, ...node.data(values)];
}
