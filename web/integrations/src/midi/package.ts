// The "MIDI" package: event nodes for the channel messages an input receives, send nodes
// for an output, and the "MIDI Input" and "MIDI Output" resource types over the page's
// MIDI access.
import { createEventBus, createResourceType, Package, types } from "@kestrolune/engine";
import { createRoot, createSignal, onCleanup, type Accessor } from "solid-js";
import { createStore, reconcile } from "solid-js/store";
import type { MIDIAccess, MIDIInput, MIDIMessageEvent, MIDIOutput } from "./access";
import { buildMessage, readMessage, receivedMessages, sentMessages } from "./messages";
import { inConnections } from "../shared/connectionsHint";

export interface MidiContext {
  /** The access object; undefined while it is being obtained, null when the request failed. */
  access: Accessor<MIDIAccess | null | undefined>;
  requestAccess(): Promise<void>;
  io: { inputs: MIDIInput[]; outputs: MIDIOutput[] };
}

type RequestAccess = () => Promise<MIDIAccess>;

const requestFromNavigator: RequestAccess = () =>
  (navigator as unknown as { requestMIDIAccess(o: { sysex: boolean }): Promise<MIDIAccess> }).requestMIDIAccess({
    sysex: true,
  });

function createContext(request: RequestAccess): MidiContext {
  return createRoot(() => {
    const [access, setAccess] = createSignal<MIDIAccess | null | undefined>(undefined);
    const [io, setIo] = createStore<MidiContext["io"]>({ inputs: [], outputs: [] });
    let watched: MIDIAccess | undefined;
    const refresh = () => {
      if (!watched) return;
      setIo("inputs", reconcile([...watched.inputs.values()]));
      setIo("outputs", reconcile([...watched.outputs.values()]));
    };
    const requestAccess = async () => {
      setAccess(undefined);
      let result: MIDIAccess | null;
      try {
        result = await request();
      } catch {
        result = null;
      }
      if (result && result !== watched) {
        watched?.removeEventListener("statechange", refresh);
        watched = result;
        result.addEventListener("statechange", refresh);
      }
      setAccess(result);
      refresh();
    };
    void requestAccess();
    return { access, requestAccess, io };
  });
}

export function createMidiPackage(request: RequestAccess = requestFromNavigator): Package<MidiContext> {
  // The package lives as long as the page: its resource memos get a root of their own.
  return createRoot(() => buildPackage(createContext(request)));
}

function buildPackage(ctx: MidiContext): Package<MidiContext> {
  const pkg = new Package<MidiContext>({ name: "MIDI", ctx, SettingsUI: () => import("./Settings") });

  const inputResource = pkg.registerResourceType(
    createResourceType({
      name: "MIDI Input",
      sources: () => ctx.io.inputs.map((port) => ({ id: port.id, display: port.name ?? "", value: port })),
      sourcesHint: `Connect a MIDI input device; the ones found are listed ${inConnections("MIDI")}.`,
    }),
  );
  const outputResource = pkg.registerResourceType(
    createResourceType({
      name: "MIDI Output",
      sources: () => ctx.io.outputs.map((port) => ({ id: port.id, display: port.name ?? "", value: port })),
      sourcesHint: `Connect a MIDI output device; the ones found are listed ${inConnections("MIDI")}.`,
    }),
  );

  for (const message of receivedMessages) {
    pkg.createSchema({
      name: message.name,
      type: "event",
      properties: { input: { name: "MIDI Input", resource: inputResource } },
      createIO: ({ io }) => ({
        exec: io.execOutput({ id: "exec" }),
        outputs: message.outputs.map(([id, name]) => io.dataOutput({ id, name, type: types.int })),
      }),
      createListener: ({ ctx: node, properties }) => {
        const port = node.getProperty(properties.input).toNullable();
        if (!port) throw new Error("No input");
        const bus = createEventBus<Record<string, number>>();
        void port.open().catch(() => undefined);
        const onMessage = (event: Event) => {
          const values = readMessage(message, [...(event as MIDIMessageEvent).data]);
          if (values) bus.emit(values);
        };
        port.addEventListener("midimessage", onMessage);
        onCleanup(() => port.removeEventListener("midimessage", onMessage));
        return bus;
      },
      run: ({ ctx: run, io, data }) => {
        const values = data as Record<string, number>;
        for (const output of io.outputs) run.setOutput(output, values[output.id]);
        return run.exec(io.exec);
      },
    });
  }

  for (const message of sentMessages) {
    pkg.createSchema({
      name: `Send ${message.name}`,
      type: "exec",
      properties: { output: { name: "MIDI Output", resource: outputResource } },
      createIO: ({ io }) => ({
        channel: io.dataInput({ id: "channel", name: "Channel", type: types.int }),
        inputs: message.inputs.map(([id, name]) => io.dataInput({ id, name, type: types.int })),
      }),
      run: async ({ ctx: run, io, properties }) => {
        const port = run.getProperty(properties.output).toNullable();
        if (!port) throw new Error("No output available!");
        const values: Record<string, number> = {};
        for (const input of io.inputs) values[input.id] = run.getInput(input);
        // The node fails when the bytes cannot be built or the host refuses them.
        await port.deliver(buildMessage(message, run.getInput(io.channel), values));
      },
    });
  }

  return pkg;
}
