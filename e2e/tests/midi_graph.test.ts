import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { startJack, startNoteDevices, type Device, type JackServer } from "../lib/jack";
import { printedTexts, printOutputOpen, projectText, startWithProject } from "../lib/storedProject";
import { until } from "../lib/until";

// A sequencer plays note 60 twice a second on "kl-seq:out"; a monitor prints what reaches
// "midi-monitor:input". The stored project's graph takes each Note On from the sequencer,
// prints its note and sends it on to the monitor on channel 2 with velocity 99.
let jack: JackServer;
let sequencer: Device;
let monitor: Device;
let app: RunningApp;

beforeAll(async () => {
  jack = await startJack();
  ({ sequencer, monitor } = startNoteDevices(jack));
  app = await startApp({ env: jack.env, launcher: jack.enter });
});

afterAll(async () => {
  await app?.dispose();
  await sequencer?.stop();
  await monitor?.stop();
  await jack?.stop();
});

const noteGraph = projectText(
  "Note Relay",
  [
    { id: 1, package: "MIDI", schema: "Note On", properties: { input: 10 } },
    { id: 2, package: "Utils", schema: "Int to String", defaultValues: { int: 0 } },
    { id: 3, package: "Utils", schema: "Print", defaultValues: { input: "" } },
    { id: 4, package: "MIDI", schema: "Send Note On", properties: { output: 11 }, defaultValues: { channel: 2, note: 0, velocity: 99 } },
  ],
  [
    [1, "exec", 3, "exec"],
    [1, "note", 2, "int"],
    [2, "string", 3, "input"],
    [3, "exec", 4, "exec"],
    [1, "note", 4, "note"],
  ],
  [
    { pkg: "MIDI", type: "MIDI Input", id: 10, name: "Sequencer", sourceId: "kl-seq:out" },
    { pkg: "MIDI", type: "MIDI Output", id: 11, name: "Monitor", sourceId: "midi-monitor:input" },
  ],
);

describe("a MIDI graph in the running app", () => {
  it("runs on the notes a device plays", async () => {
    await startWithProject(app, "Note Relay", noteGraph, printOutputOpen);
    await until(
      () => printedTexts(app),
      (texts) => texts.includes("60"),
      "the printed note",
      15_000,
    );
    // Status 0x92: note on, channel 2; 0x3c is note 60 from the sequencer; 0x63 is 99.
    await until(
      async () => monitor.output(),
      (o) => /\b92 3c 63\b/.test(o),
      "the relayed note at the monitor",
    );
    await saveScreenshot(app.session, "midi-graph");
  });

  it("lists the devices' ports in the MIDI settings panel", async () => {
    await app.session.execute("document.querySelector('[title=\"Connections\"]').click()");
    // Other packages' panels may come first in the list: pick the MIDI tab.
    await until(
      () =>
        app.session.execute<boolean>(
          "const tab = [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === 'MIDI'); tab?.click(); return tab?.getAttribute('aria-selected') === 'true'",
        ),
      (selected) => selected,
      "the MIDI tab",
    );
    const text = () => app.session.execute<string>("return document.querySelector('[role=tabpanel]')?.innerText ?? ''");
    const shown = await until(text, (t) => t.includes("kl-seq:out"), "the MIDI panel's ports");
    expect(shown).toMatch(/Inputs\s+kl-seq:out\s+Outputs\s+midi-monitor:input/);
    await saveScreenshot(app.session, "midi-settings");
  });
});
