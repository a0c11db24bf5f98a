import { afterEach, describe, expect, it } from "vitest";
import { createMidiPackage, MIDIAccess, midiCommands, midiEvents } from "../../src/midi";
import { installMidiHost, recorded, settle, type MidiHostStub } from "./recorded";
import { showSettingsPanel } from "../support/settingsPanel";

let host: MidiHostStub;
afterEach(() => host.uninstall());

function showPanel(request: () => Promise<MIDIAccess>) {
  const pkg = createMidiPackage(request);
  const { container, text } = showSettingsPanel(pkg);
  const column = (title: string) =>
    [...container.querySelectorAll("section")]
      .find((section) => section.querySelector("h3")?.textContent === title)
      ?.querySelectorAll("li") ?? [];
  return { text, names: (title: string) => [...column(title)].map((li) => li.textContent) };
}

async function until(done: () => boolean) {
  for (let i = 0; i < 100 && !done(); i++) await settle();
}

describe("the MIDI settings panel", () => {
  it("waits for access, then lists the ports by direction as they come and go", async () => {
    host = installMidiHost();
    const access = new MIDIAccess({ commands: midiCommands, events: midiEvents });
    let grant = () => {};
    const panel = showPanel(() => new Promise((resolve) => (grant = () => resolve(access))));
    await until(() => panel.text().includes("Requesting"));
    expect(panel.text()).toBe("Requesting MIDI Access...");

    grant();
    await until(() => panel.text().includes("Outputs"));
    expect(panel.names("Inputs")).toEqual([]);
    expect(panel.names("Outputs")).toEqual([]);

    host.emitToPage("plugin:midi:state-change", recorded.keysAndSynth);
    await until(() => panel.names("Inputs").length > 0);
    expect(panel.names("Inputs")).toEqual(["kl-keys:out"]);
    expect(panel.names("Outputs")).toEqual(["kl-synth:in"]);

    host.emitToPage("plugin:midi:state-change", { inputs: ["kl-keys:out", "kl-pads:out"], outputs: [] });
    await until(() => panel.names("Outputs").length === 0);
    expect(panel.names("Inputs")).toEqual(["kl-keys:out", "kl-pads:out"]);
  });

  it("shows empty lists when access is refused", async () => {
    host = installMidiHost();
    const panel = showPanel(() => Promise.reject(new Error("no MIDI")));
    await until(() => panel.text().includes("Outputs"));
    expect(panel.names("Inputs")).toEqual([]);
    expect(panel.text()).not.toContain("Requesting");
  });
});
