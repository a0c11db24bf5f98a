import { afterEach, describe, expect, it } from "vitest";
import { Core, ExecutionContext, Package, types, type DataInput, type Graph, type Node } from "@kestrolune/engine";
import { createMidiPackage, MIDIAccess, midiCommands, midiEvents } from "../../src/midi";
import { installMidiHost, recorded, settle, type MidiHostStub } from "./recorded";

// A project with the MIDI package and a "Print" node that records the values it is given,
// with the recorded ports as the project's MIDI Input and MIDI Output.
let host: MidiHostStub;
let printed: Record<string, number>[];
let core: Core;
let midi: Package;
let graph: Graph;

const printInputs = ["channel", "note", "velocity", "program", "pressure", "delta"];

async function setUp(options: { chooseDevices: boolean }) {
  host = installMidiHost();
  printed = [];
  const access = new MIDIAccess({ commands: midiCommands, events: midiEvents });
  await settle();
  host.emitToPage("plugin:midi:state-change", recorded.keysAndSynth);
  await settle();

  core = new Core();
  midi = core.registerPackage(() => createMidiPackage(() => Promise.resolve(access)));
  const test = core.registerPackage(() => {
    const p = new Package({ name: "Test" });
    p.createSchema({
      name: "Print",
      type: "exec",
      createIO: ({ io }) => printInputs.map((id) => io.dataInput({ id, type: types.int })),
      run: ({ ctx, io }) => {
        const values: Record<string, number> = {};
        for (const input of io) if (input.connection().isSome()) values[input.id] = ctx.getInput(input);
        printed.push(values);
      },
    });
    return p;
  });
  await settle();
  if (options.chooseDevices) for (const type of midi.resources) core.project.createResource({ type, name: type.name });
  graph = core.project.createGraph();
  return test;
}
afterEach(() => host.uninstall());

function place(pkg: Package, name: string, properties?: Record<string, unknown>): Node {
  return graph.createNode({ schema: pkg.schema(name)!, position: { x: 0, y: 0 }, properties });
}

function resourceIds(): Record<string, number> {
  const ids: Record<string, number> = {};
  for (const type of midi.resources) ids[type.name] = core.project.resources.get(type)!.items[0].id;
  return ids;
}

/** An event node wired to a Print node: exec, and every data output to the input of that name. */
function eventGraph(test: Package, name: string): void {
  const event = place(midi, name, { input: resourceIds()["MIDI Input"] });
  const print = place(test, "Print");
  graph.connectPins(event.output("exec")!, print.input("exec")!);
  for (const id of printInputs) {
    const out = event.output(id);
    if (out) graph.connectPins(out, print.input(id)!);
  }
}

function sendNode(name: string, values: Record<string, number>, output = true): Node {
  const node = place(midi, name, output ? { output: resourceIds()["MIDI Output"] } : {});
  for (const [id, value] of Object.entries(values)) (node.input(id) as DataInput).setDefaultValue(value);
  return node;
}

describe("event nodes", () => {
  it.each([
    ["Note On", recorded.noteOn, { channel: 0, note: 60, velocity: 100 }],
    ["Program Change", recorded.programChange, { channel: 3, program: 5 }],
  ])("%s runs its graph with the message's values", async (name, payload, values) => {
    const test = await setUp({ chooseDevices: true });
    eventGraph(test, name);
    await settle();
    expect(host.commands()).toContainEqual(["plugin:midi|open_input", { name: "kl-keys:out" }]);
    for (const message of [recorded.noteOn, recorded.programChange, ["kl-keys:out", [0xf8]], recorded.otherPortNote])
      host.emitToPage("plugin:midi:midi-message", message);
    await settle();
    expect(printed).toEqual([values]);
  });

  it("stays silent without an input", async () => {
    const test = await setUp({ chooseDevices: false });
    const event = place(midi, "Note On");
    graph.connectPins(event.output("exec")!, place(test, "Print").input("exec")!);
    host.emitToPage("plugin:midi:midi-message", recorded.noteOn);
    await settle();
    expect(printed).toEqual([]);
  });
});

describe("send nodes", () => {
  const run = (node: Node) => new ExecutionContext(node).execNode(node);
  const sends = () => host.commands().filter(([command]) => command === "plugin:midi|output_send");

  it.each([
    ["Send Note On", { channel: 1, note: 60, velocity: 127 }, [145, 60, 127]],
    ["Send Pitch Bend", { channel: 0, delta: 8192 }, [224, 0, 64]],
    ["Send Program Change", { channel: 0, program: 5 }, [192, 5]],
  ])("%s with %j sends %j", async (name, values, msg) => {
    await setUp({ chooseDevices: true });
    await run(sendNode(name, values));
    expect(sends()).toEqual([["plugin:midi|output_send", { name: "kl-synth:in", msg }]]);
  });

  it.each([
    ["Send Note On", { channel: 16, note: 60, velocity: 100 }, "Channel must be a whole number from 0 to 15, not 16"],
    ["Send Note On", { channel: 0, note: 60, velocity: 128 }, "Velocity must be a whole number from 0 to 127, not 128"],
    ["Send Pitch Bend", { channel: 0, delta: 16384 }, "Delta must be a whole number from 0 to 16383, not 16384"],
  ])("%s with %j fails and sends nothing", async (name, values, error) => {
    await setUp({ chooseDevices: true });
    await expect(run(sendNode(name, values))).rejects.toThrow(error);
    expect(sends()).toEqual([]);
  });

  it("fails when the host refuses the send", async () => {
    await setUp({ chooseDevices: true });
    host.handlers.set("plugin:midi|output_send", () => {
      throw new Error("sending non-sysex message failed");
    });
    await expect(run(sendNode("Send Note On", { channel: 0, note: 1, velocity: 1 }))).rejects.toBe("sending non-sysex message failed");
  });

  it("fails without an output", async () => {
    await setUp({ chooseDevices: false });
    await expect(run(sendNode("Send Note On", { channel: 0, note: 1, velocity: 1 }, false))).rejects.toThrow("No output available!");
    expect(sends()).toEqual([]);
  });
});
