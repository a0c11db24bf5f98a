// The MIDI package's panel in the Connections dialog: the ports the host reports, by
// direction. It needs no controls, so it is plain Solid styled with the theme's classes.
import { For, Show } from "solid-js";
import type { MIDIPort } from "./access";
import type { MidiContext } from "./package";

function PortColumn(props: { title: string; ports: readonly MIDIPort[] }) {
  return (
    <section class="flex min-w-0 flex-1 flex-col gap-1">
      <h3 class="font-semibold">{props.title}</h3>
      <ul class="flex flex-col gap-0.5 text-sm text-muted-foreground">
        <For each={props.ports}>{(port) => <li class="truncate">{port.name}</li>}</For>
      </ul>
    </section>
  );
}

export default function MidiSettings(props: MidiContext) {
  return (
    <Show when={props.access() !== undefined} fallback={<p>Requesting MIDI Access...</p>}>
      <div class="flex flex-row gap-4">
        <PortColumn title="Inputs" ports={props.io.inputs} />
        <PortColumn title="Outputs" ports={props.io.outputs} />
      </div>
    </Show>
  );
}
