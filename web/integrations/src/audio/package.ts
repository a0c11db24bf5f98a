// The "Audio" package: plays sound files in the page. Sounds from local files are kept by
// ID so that graphs can stop them, change their volume and hear when they end.
import { Package, types } from "@kestrolune/engine";
import { createPlayingTable } from "./playingTable";

export interface AudioHost {
  /** A URL the page can load for a local path. */
  prepareURL(path: string): string;
}

export const audioStoppedEvent = "AudioStopped";

/** A sound on its way: the volume is set before the source, so a refused volume loads nothing. */
function startSound(url: string, volumePercent: number): HTMLAudioElement {
  const element = new Audio();
  element.volume = volumePercent / 100;
  element.src = url;
  element.play().catch((error: unknown) => console.warn(`Audio: cannot play ${url}:`, error));
  return element;
}

export function createAudioPackage(host: AudioHost): Package {
  const pkg = new Package({ name: "Audio" });
  const playing = createPlayingTable<HTMLAudioElement>();
  const emitStopped = (id: string) => pkg.emitEvent({ name: audioStoppedEvent, data: { id } });

  pkg.createSchema({
    name: "Play Audio File",
    type: "exec",
    createIO: ({ io }) => ({
      file: io.dataInput({ id: "file", name: "File Location", type: types.string }),
      id: io.dataInput({ id: "id", name: "ID", type: types.string }),
      volume: io.dataInput({ id: "volume", name: "Volume", type: types.int }),
      idOut: io.dataOutput({ id: "idOut", name: "ID", type: types.string }),
    }),
    run: ({ ctx, io }) => {
      const id = ctx.getInput(io.id);
      ctx.setOutput(io.idOut, id);
      const file = ctx.getInput(io.file);
      const volume = ctx.getInput(io.volume);
      // Web addresses play untracked: nothing stops them by ID and their end is not told.
      if (file.startsWith("http")) {
        startSound(file, volume);
        return;
      }
      const element = startSound(host.prepareURL(file), volume);
      element.addEventListener("ended", () => {
        emitStopped(id);
        playing.removeOwn(id, element);
      });
      playing.set(id, element);
    },
  });

  pkg.createEventSchema({
    name: "Audio Stopped Playing",
    event: audioStoppedEvent,
    createIO: ({ io }) => ({
      exec: io.execOutput({ id: "exec", name: "" }),
      id: io.dataOutput({ id: "id", name: "ID", type: types.string }),
    }),
    run: ({ ctx, io, data }) => {
      ctx.setOutput(io.id, (data as { id: string }).id);
      return ctx.exec(io.exec);
    },
  });

  pkg.createSchema({
    name: "Stop Audio",
    type: "exec",
    createIO: ({ io }) => io.dataInput({ id: "id", name: "Reference ID", type: types.string }),
    run: ({ ctx, io }) => {
      const id = ctx.getInput(io);
      const element = playing.get(id);
      if (element === undefined) return;
      element.pause();
      emitStopped(id);
    },
  });

  pkg.createSchema({
    name: "Set Audio Volume",
    type: "exec",
    createIO: ({ io }) => ({
      id: io.dataInput({ id: "id", name: "Reference ID", type: types.string }),
      volume: io.dataInput({ id: "volume", type: types.int }),
    }),
    run: ({ ctx, io }) => {
      const element = playing.get(ctx.getInput(io.id));
      if (element !== undefined) element.volume = ctx.getInput(io.volume) / 100;
    },
  });

  pkg.createSchema({
    name: "Stop All Audio",
    type: "exec",
    createIO: () => undefined,
    run: () => {
      for (const element of playing.all()) element.pause();
    },
  });

  return pkg;
}
