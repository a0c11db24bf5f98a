import { afterEach, describe, expect, it } from "vitest";
import { Suspense } from "solid-js";
import { Dynamic, render } from "solid-js/web";
import { createMidiPackage, MIDIAccess, midiCommands, midiEvents } from "../../src/midi";
import { installMidiHost, recorded, settle, type MidiHostStub } from "./recorded";

let host: MidiHostStub;
let dispose = () => {};
afterEach(() => {
  dispose();
  host.uninstall();
});

// Shows the panel the way the Connections dialog does: lazily, given the members of the ctx.
function showPanel(request: () => Promise<MIDIAccess>) {
  const pkg = createMidiPackage(request);
  const container = document.createElement("div");
  document.body.append(container);
  const unmount = render(
    () => (
      <Suspense fallback={<p>Loading</p>}>
        <Dynamic component={pkg.SettingsUI} {...pkg.ctx} />
      </Suspense>
    ),
    container,
  );
  dispose = () => {
    unmount();
    container.remove();
  };
  const column = (title: string) =>
    [...container.querySelectorAll("section")]
      .find((section) => section.querySelector("h3")?.textContent === title)
      ?.querySelectorAll("li") ?? [];
  return { text: () => container.textContent, names: (title: string) => [...column(title)].map((li) => li.textContent) };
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
    await until(() => panel.text()?.includes("Requesting") ?? false);
    expect(panel.text()).toBe("Requesting MIDI Access...");

    grant();
    await until(() => panel.text()?.includes("Outputs") === true);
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
    await until(() => panel.text()?.includes("Outputs") === true);
    expect(panel.names("Inputs")).toEqual([]);
    expect(panel.text()).not.toContain("Requesting");
  });
});
