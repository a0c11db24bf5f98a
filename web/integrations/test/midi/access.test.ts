import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installMidiAccess, MIDIAccess, midiCommands, midiEvents, type MIDIMessageEvent } from "../../src/midi";
import { installMidiHost, recorded, settle, type MidiHostStub } from "./recorded";

let host: MidiHostStub;
let access: MIDIAccess;
let accessChanges: number;

beforeEach(async () => {
  host = installMidiHost();
  access = new MIDIAccess({ commands: midiCommands, events: midiEvents });
  accessChanges = 0;
  access.addEventListener("statechange", () => accessChanges++);
  await settle(); // the access object's listener is in place
});
afterEach(() => host.uninstall());

async function lists(payload: unknown) {
  host.emitToPage("plugin:midi:state-change", payload);
  await settle();
}

describe("port lists", () => {
  it("adds a port per new name, once, and collapses duplicate names", async () => {
    await lists(recorded.twoKeysSameName);
    expect([...access.inputs.keys()]).toEqual(["kl-keys:out"]);
    expect([...access.outputs.keys()]).toEqual(["kl-synth:in"]);
    const keys = access.inputs.get("kl-keys:out")!;
    expect([keys.id, keys.name, keys.type, keys.state, keys.connection]).toEqual([
      "kl-keys:out",
      "kl-keys:out",
      "input",
      "connected",
      "closed",
    ]);
    expect(accessChanges).toBe(1);

    await lists(recorded.keysAndSynth); // the same ports a second later
    expect(accessChanges).toBe(1);
    expect(access.inputs.get("kl-keys:out")).toBe(keys);
  });

  it("drops a port that leaves; one that comes back is a new object", async () => {
    await lists(recorded.keysAndSynth);
    const synth = access.outputs.get("kl-synth:in")!;
    await synth.open();
    await lists(recorded.nothing);
    expect(access.outputs.size).toBe(0);
    expect([synth.state, synth.connection]).toEqual(["disconnected", "open"]);
    expect(() => synth.send([0x90, 60, 100])).toThrow("MIDIOutput is disconnected");

    await lists(recorded.keysAndSynth);
    expect(access.outputs.get("kl-synth:in")).not.toBe(synth);
    expect(synth.state).toBe("disconnected");
  });

  it("ignores a payload of the wrong shape", async () => {
    await lists({ inputs: "kl-keys:out" });
    expect(access.inputs.size).toBe(0);
    expect(accessChanges).toBe(0);
  });
});

describe("open and close", () => {
  it("opens through the plugin once and tells the access object, then the port", async () => {
    await lists(recorded.keysAndSynth);
    const synth = access.outputs.get("kl-synth:in")!;
    const order: string[] = [];
    access.addEventListener("statechange", () => order.push("access"));
    synth.addEventListener("statechange", () => order.push("port"));

    await expect(synth.open()).resolves.toBe(synth);
    await synth.open();
    expect(synth.connection).toBe("open");
    expect(order).toEqual(["access", "port"]);

    await synth.close();
    await synth.close();
    expect(synth.connection).toBe("closed");
    expect(host.commands()).toEqual([
      ["plugin:midi|open_output", { name: "kl-synth:in" }],
      ["plugin:midi|close_output", { name: "kl-synth:in" }],
    ]);
  });

  it("leaves a port that has gone pending without asking the plugin", async () => {
    await lists(recorded.keysAndSynth);
    const keys = access.inputs.get("kl-keys:out")!;
    await lists(recorded.nothing);
    await keys.open();
    expect(keys.connection).toBe("pending");
    expect(host.commands()).toEqual([]);
  });

  it("keeps the port closed when the plugin refuses to open it", async () => {
    host.handlers.set("plugin:midi|open_input", () => {
      throw new Error("Failed to find port");
    });
    await lists(recorded.keysAndSynth);
    const keys = access.inputs.get("kl-keys:out")!;
    await expect(keys.open()).rejects.toBe("Failed to find port");
    expect(keys.connection).toBe("closed");
  });
});

describe("inputs", () => {
  it("deliver their own messages as byte arrays, also after a close and reopen", async () => {
    await lists(recorded.keysAndSynth);
    const keys = access.inputs.get("kl-keys:out")!;
    const received: number[][] = [];
    keys.addEventListener("midimessage", (e) => {
      const data = (e as MIDIMessageEvent).data;
      expect(data).toBeInstanceOf(Uint8Array);
      received.push([...data]);
    });
    await keys.open();
    host.emitToPage("plugin:midi:midi-message", recorded.noteOn);
    host.emitToPage("plugin:midi:midi-message", recorded.otherPortNote);
    await keys.close();
    await settle();
    host.emitToPage("plugin:midi:midi-message", recorded.noteOn); // closed: not delivered
    await keys.open();
    await settle();
    host.emitToPage("plugin:midi:midi-message", recorded.programChange);
    expect(received).toEqual([
      [144, 60, 100],
      [195, 5],
    ]);
  });

  it("open when onmidimessage is set, and call it", async () => {
    await lists(recorded.keysAndSynth);
    const keys = access.inputs.get("kl-keys:out")!;
    const heard: number[][] = [];
    keys.onmidimessage = (e) => heard.push([...(e as MIDIMessageEvent).data]);
    await settle();
    expect(keys.connection).toBe("open");
    host.emitToPage("plugin:midi:midi-message", recorded.noteOn);
    expect(heard).toEqual([[144, 60, 100]]);
  });
});

describe("outputs", () => {
  it("open a closed port before sending, and send the bytes as a number array", async () => {
    await lists(recorded.keysAndSynth);
    access.outputs.get("kl-synth:in")!.send(new Uint8Array([145, 60, 127]));
    await settle();
    await settle();
    expect(host.commands()).toEqual([
      ["plugin:midi|open_output", { name: "kl-synth:in" }],
      ["plugin:midi|output_send", { name: "kl-synth:in", msg: [145, 60, 127] }],
    ]);
  });

  it("send reports nothing later; deliver fails with the plugin's refusal", async () => {
    host.handlers.set("plugin:midi|output_send", () => {
      throw new Error("non-sysex message must not be longer than 3 bytes");
    });
    await lists(recorded.keysAndSynth);
    const synth = access.outputs.get("kl-synth:in")!;
    expect(synth.send([144, 60, 100, 0])).toBeUndefined();
    await expect(synth.deliver([144, 60, 100, 0])).rejects.toBe("non-sysex message must not be longer than 3 bytes");
  });
});

it("requestMIDIAccess answers the one access object whatever the options", async () => {
  const nav: { requestMIDIAccess?: unknown } = {};
  const installed = installMidiAccess({ commands: midiCommands, events: midiEvents }, nav);
  const request = nav.requestMIDIAccess as (o?: unknown) => Promise<MIDIAccess>;
  await expect(request({ sysex: false })).resolves.toBe(installed);
  await expect(request()).resolves.toBe(installed);
  expect(installed.sysexEnabled).toBe(true);
});
