import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";
import { startJack, startNoteDevices, type Device, type JackServer } from "../lib/jack";
import { until } from "../lib/until";
import { PageRejection } from "../lib/webdriver";

// Two devices on a private JACK server: a sequencer that plays note 60 over and over
// (an input of the app, "kl-seq:out") and a monitor that prints what it receives (an
// output of the app, "midi-monitor:input").
let jack: JackServer;
let sequencer: Device;
let monitor: Device;
let app: RunningApp;

beforeAll(async () => {
  jack = await startJack();
  ({ sequencer, monitor } = startNoteDevices(jack));
  app = await startApp({ env: jack.env, launcher: jack.enter });
  await app.session.evaluate(`async () => {
    const rt = window.__KALIO_INTERNALS__;
    window.__midi = { lists: [], messages: [] };
    const on = async (event, into) => {
      const handler = rt.transformCallback((e) => window.__midi[into].push(e.payload));
      await window.__KALIO_INVOKE__('kalio', { __kalioModule: 'Event', message: { cmd: 'listen', event, windowLabel: null, handler } });
    };
    await on('plugin:midi:state-change', 'lists');
    await on('plugin:midi:midi-message', 'messages');
  }`);
});

afterAll(async () => {
  await app?.dispose();
  await sequencer?.stop();
  await monitor?.stop();
  await jack?.stop();
});

const midi = (command: string, args: Record<string, unknown>) =>
  app.session.evaluate(`() => window.__KALIO_INVOKE__('plugin:midi|${command}', ${JSON.stringify(args)})`);

async function refusal(command: string, args: Record<string, unknown>): Promise<unknown> {
  try {
    await midi(command, args);
  } catch (e) {
    if (e instanceof PageRejection) return e.reason;
    throw e;
  }
  return undefined;
}

describe("midi in the running app", () => {
  it("reports the devices' ports every second, not its own", async () => {
    const lists = await until(
      () => app.session.evaluate<Array<{ inputs: string[]; outputs: string[] }>>("() => window.__midi.lists"),
      (l) => l.length >= 2,
      "two port lists",
    );
    expect(lists.at(-1)).toEqual({ inputs: ["kl-seq:out"], outputs: ["midi-monitor:input"] });
  });

  it("forwards the notes an open input receives", async () => {
    expect(await refusal("open_input", { name: "KL-SEQ:OUT" })).toBe("Failed to find port");
    expect(await midi("open_input", { name: "kl-seq:out" })).toBeNull();
    const messages = await until(
      () => app.session.evaluate<unknown[]>("() => window.__midi.messages"),
      (m) => m.length >= 2,
      "two MIDI messages",
    );
    expect(messages).toContainEqual(["kl-seq:out", [144, 60, 64]]);
    expect(messages).toContainEqual(["kl-seq:out", [128, 60, 64]]);
  });

  it("sends to an open output by the sending rules", async () => {
    expect(await midi("open_output", { name: "midi-monitor:input" })).toBeNull();
    expect(await midi("output_send", { name: "midi-monitor:input", msg: [145, 60, 127] })).toBeNull();
    expect(await midi("output_send", { name: "midi-monitor:input", msg: [240, 125, 1, 2, 247] })).toBeNull();
    expect(await refusal("output_send", { name: "midi-monitor:input", msg: [] })).toBe("message to be sent must not be empty");
    expect(await refusal("output_send", { name: "midi-monitor:input", msg: [144, 60, 100, 0] })).toBe(
      "non-sysex message must not be longer than 3 bytes",
    );
    const printed = await until(
      async () => monitor.output(),
      (o) => /f0 7d 01 02 f7/.test(o),
      "the monitor's lines",
    );
    expect(printed).toMatch(/91 3c 7f/);
  });

  it("answers every call within seconds while JACK hangs, and works again once it goes on", async () => {
    const hang = "The MIDI system (JACK) does not answer";
    jack.pause();
    try {
      const started = Date.now();
      // Closing an input and sending a system exclusive message both need the server.
      expect(await refusal("close_input", { name: "kl-seq:out" })).toBe(hang);
      expect(await refusal("output_send", { name: "midi-monitor:input", msg: [240, 125, 9, 247] })).toBe(hang);
      expect(await refusal("output_send", { name: "midi-monitor:input", msg: [146, 61, 1] })).toBe(hang);
      expect(Date.now() - started).toBeLessThan(10_000);
      expect(await app.session.evaluate<number>("() => 6 * 7")).toBe(42);
    } finally {
      jack.resume();
    }
    await until(
      () =>
        midi("output_send", { name: "midi-monitor:input", msg: [147, 62, 2] }).then(
          () => true,
          () => false,
        ),
      Boolean,
      "MIDI sends answered again",
    );
    await until(
      async () => monitor.output(),
      (o) => /93 3e 02/.test(o),
      "the note sent after the server went on",
    );
    expect(monitor.output()).not.toMatch(/92 3d 01|f0 7d 09 f7/);
  });
});
