// Payloads as the host's "midi" plugin sends them (captured from its JACK tests), and the
// page-side host stand-in the MIDI tests run against.
import { installFakeHost, type FakeHost } from "../../../bridge/test/shell/fakeHost";

export const recorded = {
  keysAndSynth: JSON.parse('{"inputs":["kl-keys:out"],"outputs":["kl-synth:in"]}'),
  nothing: JSON.parse('{"inputs":[],"outputs":[]}'),
  twoKeysSameName: JSON.parse('{"inputs":["kl-keys:out","kl-keys:out"],"outputs":["kl-synth:in"]}'),
  noteOn: JSON.parse('["kl-keys:out",[144,60,100]]'),
  programChange: JSON.parse('["kl-keys:out",[195,5]]'),
  otherPortNote: JSON.parse('["kl-pads:out",[144,36,90]]'),
};

export interface MidiHostStub extends FakeHost {
  /** The plugin commands the page invoked, in order, as [command, arguments]. */
  commands(): [string, Record<string, unknown>][];
}

/** A host whose "midi" commands all succeed unless a test replaces a handler. */
export function installMidiHost(): MidiHostStub {
  const host = installFakeHost();
  for (const command of ["open_input", "close_input", "open_output", "close_output", "output_send"])
    host.handlers.set(`plugin:midi|${command}`, () => null);
  return Object.assign(host, {
    commands: () =>
      host.messages.filter((m) => m.cmd.startsWith("plugin:midi|")).map((m) => [m.cmd, m.payload] as [string, Record<string, unknown>]),
  });
}

/** Lets the fake host answer (it replies on a timer, as the real one does). */
export const settle = () => new Promise((resolve) => setTimeout(resolve, 5));
