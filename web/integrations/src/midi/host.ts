// The page's side of the "midi" plugin: its five commands and its two events.
import { invoke } from "@kestrolune/bridge";
import { z } from "zod";
import { makePluginEvents, type PluginEventHandle } from "../shared/pluginEvents";

/** Both port lists, every port name in device order. */
export const StateChange = z.object({ inputs: z.array(z.string()), outputs: z.array(z.string()) });
export type StateChange = z.infer<typeof StateChange>;

/** One received message: the input port's name and the message bytes. */
export const MIDIMessage = z.tuple([z.string(), z.array(z.number().int().min(0).max(255))]);
export type MIDIMessage = z.infer<typeof MIDIMessage>;

export interface MidiCommands {
  openInput(name: string): Promise<null>;
  closeInput(name: string): Promise<null>;
  openOutput(name: string): Promise<null>;
  closeOutput(name: string): Promise<null>;
  outputSend(name: string, msg: number[]): Promise<null>;
}

export interface MidiEvents {
  stateChange: PluginEventHandle<StateChange>;
  midiMessage: PluginEventHandle<MIDIMessage>;
}

export const midiCommands: MidiCommands = {
  openInput: (name) => invoke("plugin:midi|open_input", { name }),
  closeInput: (name) => invoke("plugin:midi|close_input", { name }),
  openOutput: (name) => invoke("plugin:midi|open_output", { name }),
  closeOutput: (name) => invoke("plugin:midi|close_output", { name }),
  outputSend: (name, msg) => invoke("plugin:midi|output_send", { name, msg }),
};

export const midiEvents: MidiEvents = makePluginEvents<{ stateChange: StateChange; midiMessage: MIDIMessage }>({
  stateChange: "plugin:midi:state-change",
  midiMessage: "plugin:midi:midi-message",
});
